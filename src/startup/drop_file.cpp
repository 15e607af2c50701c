#include "startup/drop_file.h"

#include <string>

#include "startup/board_drop_files.h"
#include "startup/drop_file_kind.h"
#include "startup/record_drop_files.h"
#include "startup/text_drop_files.h"

namespace tarnwell {

namespace {

constexpr DropFileFormat kDropFileFormats[] = {
    {DropFileKind::PcBoard, readPcBoardFile, ErrorScope::PcBoard, "PCBOARD.SYS"},
    {DropFileKind::WildCat, readCallInfoFile, ErrorScope::WildCat, "CALLINFO.BBS (WildCat)"},
    {DropFileKind::DorInfo, readDorInfoFile, ErrorScope::DorInfo, "DORINFOx.DEF"},
    {DropFileKind::Rbbs, readRbbsNodeRecord, ErrorScope::Rbbs, "RBBS node file"},
    {DropFileKind::Opus, readOpusUserRecord, ErrorScope::Opus, "Opus user record"},
    {DropFileKind::Door32, readDoor32File, ErrorScope::Door32, "DOOR32.SYS"},
    {DropFileKind::DoorSys, readDoorSysFile, ErrorScope::DoorSys, "DOOR.SYS"},
};

}  // namespace

const DropFileFormat* findDropFileFormat(DropFileKind kind) {
    for (const DropFileFormat& format : kDropFileFormats) {
        if (format.kind == kind) return &format;
    }
    return nullptr;
}

DropFileContext dropFileContextOf(Door& door) {
    DropFileContext context;
    context.nodeGiven = door.session.nodeGiven;
    context.pcboard14 = door.session.pcboard14;
    context.rbbsRecord = door.session.rbbsRecord;
    context.socketHandle = door.session.socketHandle;
    context.carrierPresent = [&door] { return door.line->carrierPresent(); };
    return context;
}

CallerFields callerFieldsOf(const DoorSession& session) {
    CallerFields caller;
    caller.userName = session.userName;
    caller.securityLevel = session.securityLevel;
    caller.graphicsMode = session.graphicsMode;
    caller.eightBitLine = session.eightBitLine;
    caller.localDisplay = session.localDisplay;
    caller.connectSpeed = session.connectSpeed;
    caller.nodeNumber = session.nodeNumber;
    caller.socketHandle = session.socketHandle;
    caller.portName = session.portName;
    caller.boardMinutesLeft = session.boardMinutesLeft;
    return caller;
}

void storeCallerFields(const CallerFields& caller, DoorSession& session) {
    session.userName = caller.userName;
    session.securityLevel = caller.securityLevel;
    session.graphicsMode = caller.graphicsMode;
    session.eightBitLine = caller.eightBitLine;
    session.localDisplay = caller.localDisplay;
    session.connectSpeed = caller.connectSpeed;
    session.nodeNumber = caller.nodeNumber;
    session.socketHandle = caller.socketHandle;
    session.portName = caller.portName;
    session.boardMinutesLeft = caller.boardMinutesLeft;
}

void readDropFile(Door& door) {
    ScopeGuard detecting(door, ErrorScope::PcBoard);
    door.session.currentFile = door.config.dropFilePath;
    door.session.dropFileKind = detectDropFileKind(door.config.dropFilePath);
    const DropFileFormat* format = findDropFileFormat(door.session.dropFileKind);
    if (format == nullptr) return;

    ScopeGuard reading(door, format->scope);
    const std::string file = door.platform.files.readFile(door.config.dropFilePath);
    CallerFields caller = callerFieldsOf(door.session);
    try {
        format->read(file, dropFileContextOf(door), caller);
    } catch (...) {
        storeCallerFields(caller, door.session);  // what was read before the error
        throw;
    }
    storeCallerFields(caller, door.session);
}

}  // namespace tarnwell
