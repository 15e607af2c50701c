// Every text the caller or the sysop sees: prints that go to the caller's
// terminal and are mirrored on the local screen.
//
// The terminal floor: output, line input, the local keyboard, the carrier
// check, the waits, the session clock and the caller's line in its three
// modes. It may use the door floor and those below it (platform, dbase,
// dropfile, doorfiles, common); what it must make happen above (sysop keys,
// time checks, the status line, the exits) goes through Door::hooks.
#pragma once

#include <string_view>

#include "door/door.h"
#include "terminal/local_output.h"

namespace tarnwell {

// The core print: colour (for an ANSI caller), the local mirror (when the
// session is local or localDisplay is -1), then on the line the position
// sequence ESC [row;colH when printRow and printColumn are both set, the
// text, CR when lineEnd, ESC [0m for an ANSI caller, LF when lineEnd; then
// the carrier check and the time checks (the afterOutput hook). Uses the pending position without
// resetting it. May end the visit instead of returning. A text that ends
// with the local erase (a prompt: 29, blank, 29) reaches the caller with a
// cursor-left in place of each 29, ESC [D for an ANSI caller and 8 for
// another; the local screen gets it as it is.
void printOutput(Door& door, std::string_view text, bool lineEnd);

// printOutput with a line end, then the position is reset to 0.
void printLine(Door& door, std::string_view text);

// printOutput without a line end, then the position is reset to 0.
void printText(Door& door, std::string_view text);

// Print at a row and column: sets printRow/printColumn, then printText.
void printAt(Door& door, int row, int column, std::string_view text);

// The colour state to the local screen and, remote, to the caller as
// ESC [3f;4b(;5)m. Black on black turns into white on black for good; the
// one-shot blink is cleared.
void applyColour(Door& door);

// Clears the caller's screen (ESC [2J and CR) and, when the session is local
// or localDisplay is not 0, the local screen with the status line redrawn.
void clearScreen(Door& door);

}  // namespace tarnwell
