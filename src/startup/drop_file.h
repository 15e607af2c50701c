// Reading the BBS drop file: the kind is told from the name, then the
// reader of that kind fills the caller's part of door.session.
#pragma once

#include "door/door.h"

namespace tarnwell {

// Sets door.session.currentFile to door.config.dropFilePath, detects the
// drop-file kind (detectDropFileKind) in error scope 1002, stores it in
// door.session.dropFileKind and runs the reader of that kind in its own
// scope: PcBoard 1002, WildCat 1003, DorInfo 1004, Rbbs 1005, Opus 1006,
// Door32 1007, DoorSys 1008.
// The scope of a failing step is left in door.trap.scope for the error trap;
// on success the scope in force before the call is restored. The drop file
// is read whole, so nothing stays open afterwards.
void readDropFile(Door& door);

}  // namespace tarnwell
