// The files and the command line start-up reads before anything else:
// TARNWELL.DEF, the command tail and the BBS drop file, each read by its
// reader of doorfiles/ or dropfile/ into the door's context, in the error
// scope the trap reports it in.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// The whole content of `name` through door.platform.files. A file that is
// missing or cannot be opened (permission denied, a directory, a path
// through something that is no directory, a symbolic link loop, anything
// that is not a regular file) is error 53, file not found, so that the trap
// shows "Unable to find/open" for it; the error keeps the file and the
// system's reason. Other failures (a read error) pass unchanged.
std::string readStartupFile(Door& door, std::string_view name);

// Reads TARNWELL.DEF through door.platform.files into door.config
// (readConfigText) in error scope 1001, with door.session.currentFile set to
// "TARNWELL.DEF" (here, so that the error trap names the file whoever calls
// this), and sizes door.topics with entries 0 .. topicCount. The text main
// read (door.session.configText) is taken in place of the file, and dropped.
// Throws RunTimeError: 53 when the file is missing or cannot be opened
// (readStartupFile), and those of readConfigText.
void readConfig(Door& door);

// The command tail (parseCommandLine) into door.session.switches, and its
// node number into the caller's.
void parseCommandLine(Door& door, std::string_view tail);

// Sets door.session.currentFile to door.config.dropFilePath, detects the
// drop-file kind (detectDropFileKind) in error scope 1002, stores it in
// door.session.dropFileKind, and reads the file through door.platform.files
// in the scope its row of the format table names (dropfile/drop_file_format.h:
// PcBoard 1002, WildCat 1003, DorInfo 1004, Rbbs 1005, Opus 1006, Door32
// 1007, DoorSys 1008). The kind's reader then fills door.session.caller and
// door.session.dropFileLine in place from the command line's facts there; the
// Opus reader's carrier is door.line->carrierPresent().
// The scope of a failing step is left in door.trap.scope for the error trap,
// and the fields a reader set before it failed stay set; on success the
// scope in force before the call is restored. The drop file is read whole,
// so nothing stays open afterwards.
void readDropFile(Door& door);

// The context the door's session gives the readers.
DropFileContext dropFileContextOf(Door& door);

}  // namespace tarnwell
