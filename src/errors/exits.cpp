#include "errors/exits.h"

#include "common/time_of_day.h"
#include "supervision/sysop_keys.h"
#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

void beginExit(Door& door) {
    door.time.sessionEnding = true;
    serviceSysopKeys(door);
}

[[noreturn]] void endProgram() { throw ProgramEnd{}; }

// A text to the caller (text and CR), then the same as a line on the local
// screen only.
void tellCallerAndSysop(Door& door, std::string_view text) {
    if (door.session.commMode != CommMode::Local) sendLine(door, text);
    localLine(door, text);
}

}  // namespace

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

void closeAllFiles(Door& door) { closeLine(door); }

void checkCarrier(Door& door) {
    // A stop signal (SIGHUP, SIGTERM) ends a local visit too: as a lost carrier.
    if (door.platform.console.stopRequested()) carrierLostExit(door);
    // Ctrl-C gives the caller the normal return; an exit under way goes on.
    if (!door.time.sessionEnding && door.platform.console.interruptRequested()) {
        returnToBoard(door);
    }
    if (door.session.commMode == CommMode::Local) return;
    if (carrierPresent(door)) return;
    if (door.session.localDisplay != 0) localLine(door, "(**CARRIER DROPPED**)");
    carrierLostExit(door);
}

void returnToBoard(Door& door) {
    ScopeGuard scope(door, ErrorScope::ReturnToBoard);
    beginExit(door);
    closeDatabase(door, true);
    clearScreen(door);
    pauseSeconds(door.platform.clock, 2);
    door.output.printRow = 22;
    door.output.printColumn = 1;
    printLine(door, "Returning to " + door.config.bbsName);
    closeAllFiles(door);
    endProgram();
}

void carrierLostExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    door.time.sessionEnding = true;
    closeAllFiles(door);
    closeDatabase(door, false);
    endProgram();
}

void dropFileErrorExit(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    beginExit(door);
    closeAllFiles(door);
    if (!door.session.fossilDriver) {
        const uint16_t control = door.session.modemControlPort;
        if (control != 0) {
            UartPorts& uart = door.platform.uart;
            uart.writePort(control, uart.readPort(control) | kModemControlDtr);
        }
    } else {
        door.platform.fossil.deinit(door.session.fossilPort);
    }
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
    beginExit(door);
    closeDatabase(door, true);
    clearScreen(door);
    tellCallerAndSysop(door, "Time has expired!!!!");
    pauseSeconds(door.platform.clock, 2);
    tellCallerAndSysop(door, "Returning to the board.");
    closeAllFiles(door);
    endProgram();
}

}  // namespace tarnwell
