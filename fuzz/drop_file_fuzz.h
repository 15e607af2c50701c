// The drop-file targets share one run: the fuzzer's bytes as the drop file
// under a name of the kind being fuzzed, read the way start-up reads it.
#pragma once

#include <optional>
#include <string>

#include "dropfile/drop_file_format.h"
#include "fuzz_bytes.h"
#include "line/serial.h"
#include "startup/startup_files.h"

namespace tarnwell::fuzz {

// Reads `content` as the drop file `path` (whose name picks the reader) and
// checks what every reader promises about the session it fills, and that the
// door's reading leaves the fields (and the error) the kind's reader gives on
// the same bytes and facts.
inline void readFuzzedDropFile(FuzzDoor& f, const std::string& path, std::string content,
                               DropFileKind expected) {
    f.door.session.lineSpec.modemStatusPort = kCom1ModemStatus;
    f.door.config.dropFilePath = path;
    f.fake.files.files[path] = content;

    Caller caller = f.door.session.caller;
    DropFileLine line = f.door.session.dropFileLine;
    std::optional<ErrorCode> readerError;
    try {
        findDropFileFormat(expected)->read(content, dropFileContextOf(f.door), caller, line);
    } catch (const RunTimeError& error) {
        readerError = error.code();
    }

    std::optional<ErrorCode> doorError;
    try {
        readDropFile(f.door);  // a short or unreadable file is the trap's business
    } catch (const RunTimeError& error) {
        doorError = error.code();
    }
    if (doorError != readerError) __builtin_trap();
    if (!(f.door.session.caller == caller)) __builtin_trap();
    if (!(f.door.session.dropFileLine == line)) __builtin_trap();
    if (f.door.session.dropFileKind != expected) __builtin_trap();
}

}  // namespace tarnwell::fuzz
