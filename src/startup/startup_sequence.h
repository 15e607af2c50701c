// Start-up: from the command line to the hand-over to the database session.
//
// The start-up floor: the steps that read the command line, TARNWELL.DEF and
// the drop file (with the pure readers of doorfiles/ and dropfile/) into the
// door's context and start-up's own facts (startup_inputs.h), the caller's
// name, and the start-up sequence, which installs the hooks of the floors
// below.
// It may use supervision, errors and everything below them.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "startup/startup_inputs.h"
#include "terminal/caller_lines.h"

namespace tarnwell {

// The first steps, before the trap is armed: the colour map, the hooks
// through which the floors below reach the sysop keys, the time checks, the
// status line and the exits, and the sysop keys enabled.
void prepareStartup(Door& door);

// The steps right after the trap is armed: the title, the print position,
// the control texts and the command line, whose facts it gives (the node
// number put in the caller's, the unknown switches noted for the sysop).
CommandLine readCommandLine(Door& door, std::string_view commandTail);

// Start-up with the inputs main handed over, which are dropped when it ends:
// the command line (readCommandLine), then under the trap TARNWELL.DEF (read
// once into door.config, which stays as written), the drop file's path (/D=
// or item 3, kept as door.session.dropFilePath), the line plan's driver and
// port (the FOSSIL driver started), the drop file, the caller's name, the
// line plan with the drop file's facts (the carrier asked when it depends on
// it, the local workstation's notice), the line, the session clock and the
// status line. Each step runs in its error scope.
void runStartup(Door& door, StartupInputs inputs);

// Opens the line in the mode chosen and makes it the caller's line: the COM
// channel from the LineSpec at the caller's connectSpeed (currentFile names
// the device meanwhile), or the FOSSIL
// driver's flow control and line format; nothing when local.
void openLine(Door& door);

}  // namespace tarnwell
