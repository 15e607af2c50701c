/*
 * Ends the program by throwing ProgramEnd after an ordered set of closing steps, so the stack
 * unwinds and local objects are destroyed. Every exit sets sessionEnding in the shared door state,
 * and those that know the reason also record how the visit ends. The drop-file and error-log exits
 * record nothing themselves and finish through returnToBoard, which fills in Returned if no end is
 * set yet.
 */
#include "errors/exits.h"

#include "common/time_of_day.h"
#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/local_keys.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

// The flag is set before the sysop's keys are serviced, so whatever runs from there already sees
// the visit as ending.
void beginExit(Door& door) {
    door.time.sessionEnding = true;
    serviceSysopKeys(door);
}

[[noreturn]] void endProgram() { throw ProgramEnd{}; }

// A text to the caller (text and CR), then the same as a line on the local
// screen only.
void tellCallerAndSysop(Door& door, std::string_view text) {
    sendLine(door, text);
    localLine(door, text);
}

}  // namespace

void decideVisitEnd(Door& door, VisitEnd end) {
    if (!door.session.visitEnd) door.session.visitEnd = end;
}

// A handle of 0 means not open and is skipped. Entry 0 of topics is not looked at: with a size of
// 3, indexes 1 and 2 are closed.
void closeDatabase(Door& door, bool withMemo) {
    DbaseLibrary& dbase = door.dbase;
    for (size_t topic = 1; topic < door.topics.size(); ++topic) {
        if (door.topics[topic].indexHandle != 0) dbase.CloseIndex(door.topics[topic].indexHandle);
    }
    if (withMemo && door.database.memoOpen && door.database.memoHandle != 0) {
        dbase.CloseMemo(door.database.memoHandle);
    }
    if (door.database.tableHandle != 0) dbase.CloseTable(door.database.tableHandle);
}

void closeCallerLine(Door& door) { door.line->close(); }

void returnToBoard(Door& door) {
    ScopeGuard scope(door, ErrorScope::ReturnToBoard);
    decideVisitEnd(door, VisitEnd::Returned);
    beginExit(door);
    closeDatabase(door, true);
    clearScreen(door);
    pauseSeconds(door, 2);
    door.output.printRow = 22;
    door.output.printColumn = 1;
    printLine(door, "Returning to " + door.config.bbsName);
    closeCallerLine(door);
    endProgram();
}

// Sets the flag directly instead of calling beginExit, so no sysop keys are serviced here, and
// closes the line before the database.
void carrierLostExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    decideVisitEnd(door, VisitEnd::HungUp);
    door.time.sessionEnding = true;
    closeCallerLine(door);
    closeDatabase(door, false);
    endProgram();
}

void dropFileErrorExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    beginExit(door);
    closeCallerLine(door);
    door.line->release();
    returnToBoard(door);
}

void errorLogExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    beginExit(door);
    closeDatabase(door, false);
    returnToBoard(door);
}

void idleLogoffExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    decideVisitEnd(door, VisitEnd::TimeUp);
    beginExit(door);
    closeDatabase(door, true);
    clearScreen(door);
    tellCallerAndSysop(door, "Time has expired!!!!");
    pauseSeconds(door, 2);
    tellCallerAndSysop(door, "Returning to the board.");
    closeCallerLine(door);
    endProgram();
}

}  // namespace tarnwell
