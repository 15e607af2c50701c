#include "startup/drop_file.h"

#include "startup/board_drop_files.h"
#include "startup/drop_file_kind.h"
#include "startup/record_drop_files.h"
#include "startup/text_drop_files.h"

namespace tarnwell {

void readDropFile(Door& door) {
    ScopeGuard scope(door, ErrorScope::PcBoard);
    door.session.currentFile = door.config.dropFilePath;
    door.session.dropFileKind = detectDropFileKind(door.config.dropFilePath);
    switch (door.session.dropFileKind) {
        case DropFileKind::PcBoard:
            readPcBoardFile(door);
            break;
        case DropFileKind::WildCat:
            readCallInfoFile(door);
            break;
        case DropFileKind::DorInfo:
            readDorInfoFile(door);
            break;
        case DropFileKind::Rbbs:
            readRbbsNodeRecord(door);
            break;
        case DropFileKind::Opus:
            readOpusUserRecord(door);
            break;
        case DropFileKind::Door32:
            readDoor32File(door);
            break;
        case DropFileKind::DoorSys:
            readDoorSysFile(door);
            break;
        case DropFileKind::None:
            break;
    }
}

}  // namespace tarnwell
