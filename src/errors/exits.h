// The ways out of the program. Every exit marks the visit as ending, does its
// steps and then ends the program (it throws ProgramEnd, which only main
// catches); none returns. The line is handed back with DTR raised.
//
// The errors floor: the exits, the error trap and the error log. It may use
// the terminal floor and those below it.
#pragma once

#include "door/door.h"
#include "terminal/carrier.h"

namespace tarnwell {

// The normal return: database closed, screen cleared, 2 s, "Returning to "
// and the BBS name at row 22, column 1, files closed.
[[noreturn]] void returnToBoard(Door& door);
// The caller hung up (the carrier-lost hook of checkCarrier): files and
// database closed; nothing sent or waited for.
[[noreturn]] void carrierLostExit(Door& door);
// After a reported start-up file error: files closed, the line released (DTR
// raised at the UART, or the FOSSIL driver released), then the normal return.
[[noreturn]] void dropFileErrorExit(Door& door);
// After an error written to ERRORS.DOR: database closed, the normal return.
[[noreturn]] void errorLogExit(Door& door);
// The caller typed nothing for the idle time (the idle hook of readLine):
// "Time has expired!!!!" and
// "Returning to the board.", then the end.
[[noreturn]] void idleLogoffExit(Door& door);

// Notes how the visit ends, unless an earlier step has: the first exit
// taken decides (a time limit that ends in the normal return stays "time
// up"; a caller who hangs up during the return has returned).
void decideVisitEnd(Door& door, VisitEnd end);

// Closes the indexes of every topic, the memo file when asked and opened,
// then the table. Failures are ignored.
void closeDatabase(Door& door, bool withMemo);

// Closes the caller's line (DTR stays raised). The files the door reads are
// closed as they go out of scope, and the database by closeDatabase.
void closeCallerLine(Door& door);

}  // namespace tarnwell
