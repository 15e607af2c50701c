// Reading the BBS drop file: the kind is told from the name, then the
// reader of that kind fills the caller's part of door.session.
#pragma once

#include "door/door.h"
#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// Sets door.session.currentFile to door.config.dropFilePath, detects the
// drop-file kind (detectDropFileKind) in error scope 1002, stores it in
// door.session.dropFileKind, and reads the file through door.platform.files
// in the scope its row of the format table names (dropfile/drop_file_format.h:
// PcBoard 1002, WildCat 1003, DorInfo 1004, Rbbs 1005, Opus 1006, Door32
// 1007, DoorSys 1008). The kind's reader then
// fills door.session.caller and door.session.lineSpec in place from the command line's facts
// there; the Opus reader's carrier is door.line->carrierPresent().
// The scope of a failing step is left in door.trap.scope for the error trap,
// and the fields a reader set before it failed stay set; on success the
// scope in force before the call is restored. The drop file is read whole,
// so nothing stays open afterwards.
void readDropFile(Door& door);

// The context the door's session gives the readers.
DropFileContext dropFileContextOf(Door& door);

}  // namespace tarnwell
