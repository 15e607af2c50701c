// The ways out of the program. Every exit marks the visit as ending, does its
// steps and then ends the program (it throws ProgramEnd, which only main
// catches); none returns. The line is handed back with DTR raised.
#pragma once

#include "door/door.h"

namespace tarnwell {

// Returns normally while the carrier is present or the session is local;
// otherwise "(**CARRIER DROPPED**)" on the local screen (when localDisplay is
// not 0) and carrierLostExit. Once the console reports a stop request
// (SIGHUP or SIGTERM), carrierLostExit at once, in every line mode; once it
// reports an interrupt (Ctrl-C), returnToBoard, unless an exit is under way.
void checkCarrier(Door& door);

// The normal return: database closed, screen cleared, 2 s, "Returning to "
// and the BBS name at row 22, column 1, files closed.
[[noreturn]] void returnToBoard(Door& door);
// The caller hung up: files and database closed; nothing sent or waited for.
[[noreturn]] void carrierLostExit(Door& door);
// After a reported start-up file error: files closed, DTR raised (or the
// FOSSIL driver released), then the normal return.
[[noreturn]] void dropFileErrorExit(Door& door);
// After an error written to ERRORS.DOR: database closed, the normal return.
[[noreturn]] void errorLogExit(Door& door);
// The caller typed nothing for the idle time: "Time has expired!!!!" and
// "Returning to the board.", then the end.
[[noreturn]] void idleLogoffExit(Door& door);

// Closes the indexes of every topic, the memo file when asked and opened,
// then the table. Failures are ignored.
void closeDatabase(Door& door, bool withMemo);

// Closes every open file, the caller's line included (DTR stays raised).
void closeAllFiles(Door& door);

}  // namespace tarnwell
