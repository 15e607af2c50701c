// One visit from start to end: start-up, then the screens, under the trap.
#pragma once

#include <string>
#include <vector>

#include "app/first_look.h"
#include "door/door.h"
#include "startup/startup_inputs.h"

namespace tarnwell {

// Runs the visit, start-up taking the inputs main hands over (runStartup).
// Returns when the visit has ended (whichever way); the door's exit code is
// then 0.
void runDoor(Door& door, StartupInputs inputs);

// What the sysop is told once the visit is over, one line each without the
// program's name: the notices (an unknown switch), then why the visit ended
// on an error (the trap's report), followed by what actually failed when
// that is known ("Unable to find/open TITLE.TXT; /bbs/TITLE.TXT could not
// be opened: Permission denied"). Empty after a visit that ended normally.
std::vector<std::string> sysopReport(const Door& door);

// The same lines for a door whose standard error is the caller's line,
// appended to ERRORS.DOR each with the moment of logging (" Date >" and the
// date and time, as the log's entries end). A logged error's entry is in the
// log already: only what actually failed is added after it, when known. A
// line the log cannot take is lost.
void logSysopReport(Door& door);

// Whether the door's standard error is the caller's own line (the same
// terminal, pipe or socket as the caller's: standard input or output when
// the caller is on them, the inherited socket, the COM device), so that
// nothing meant for the sysop may be written there. The line is the one
// start-up planned, or main's first look at it (lookAtTheCallersLine) when
// start-up stopped before it planned one; a caller on standard input and
// output by the first look or by either line's port counts too.
bool standardErrorIsCallersLine(Door& door, const FirstLook& firstLook);

}  // namespace tarnwell
