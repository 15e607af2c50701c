// The files and the command line start-up reads before anything else:
// TARNWELL.DEF, the command tail and the BBS drop file, each read by its
// reader of doorfiles/ or dropfile/ into the door's context (what the visit
// reads later) or start-up's facts (what only start-up needs), in the error
// scope the trap reports it in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "dropfile/drop_file_reader.h"
#include "startup/startup_inputs.h"

namespace tarnwell {

// The whole content of `name` through door.platform.files. A file that is
// missing or cannot be opened (permission denied, a directory, a path
// through something that is no directory, a symbolic link loop, anything
// that is not a regular file) is error 53, file not found, so that the trap
// shows "Unable to find/open" for it; the error keeps the file and the
// system's reason. Other failures (a read error) pass unchanged.
std::string readStartupFile(Door& door, std::string_view name);

// Reads TARNWELL.DEF into door.config (readConfigText) in error scope 1001,
// with door.session.currentFile set to "TARNWELL.DEF" (here, so that the
// error trap names the file whoever calls this), and sizes door.topics with
// entries 0 .. topicCount. `text` is the file as main read it, taken in place
// of the file; without it the file is read through door.platform.files.
// door.config is written here only and not changed after.
// Throws RunTimeError: 53 when the file is missing or cannot be opened
// (readStartupFile), and those of readConfigText.
void readConfig(Door& door, std::optional<std::string> text = std::nullopt);

// The command tail's facts (parseCommandLine), its node number put in the
// caller's.
CommandLine parseCommandLine(Door& door, std::string_view tail);

// Sets door.session.currentFile to door.session.dropFilePath (the path start-up
// reads the drop file by), detects the drop-file kind (detectDropFileKind) in
// error scope 1002, stores it in door.session.dropFileKind, and reads the file
// through door.platform.files in the scope its row of the format table names
// (dropfile/drop_file_format.h: PcBoard 1002, WildCat 1003, DorInfo 1004,
// Rbbs 1005, Opus 1006, Door32 1007, DoorSys 1008); `firstLook`, the text
// main's first look read, is taken in place of the file when it was read by
// the same path. The kind's reader then fills door.session.caller and
// facts.dropFileLine in place from the command line's facts there; the
// Opus reader's carrier is door.line->carrierPresent().
// The scope of a failing step is left in door.trap.scope for the error trap,
// and the fields a reader set before it failed stay set; on success the
// scope in force before the call is restored. The drop file is read whole,
// so nothing stays open afterwards.
void readDropFile(Door& door, StartupFacts& facts,
                  std::optional<DropFileText> firstLook = std::nullopt);

// The context the command line's facts and the door's line give the readers.
DropFileContext dropFileContextOf(Door& door, const CommandLine& switches);

}  // namespace tarnwell
