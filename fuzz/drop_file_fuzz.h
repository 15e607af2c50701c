// The drop-file targets share one run: the fuzzer's bytes as the drop file
// under a name of the kind being fuzzed, read the way start-up reads it.
#pragma once

#include <optional>
#include <string>

#include "dropfile/drop_file_format.h"
#include "fuzz_bytes.h"
#include "startup/startup_files.h"

namespace tarnwell::fuzz {

// Reads `content` as the drop file `path` (whose name picks the reader),
// with the command line's facts `switches`, and checks what every reader
// promises about the session it fills, and that the door's reading leaves the
// fields (and the error) the kind's reader gives on the same bytes and facts.
inline void readFuzzedDropFile(FuzzDoor& f, const std::string& path, std::string content,
                               DropFileKind expected, const CommandLine& switches = {}) {
    f.door.session.lineSpec.modemStatusPort = kCom1ModemStatus;
    f.door.session.dropFilePath = path;
    f.fake.files.files[path] = content;
    StartupFacts facts;
    facts.switches = switches;

    Caller caller = f.door.session.caller;
    DropFileLine line = facts.dropFileLine;
    std::optional<ErrorCode> readerError;
    try {
        findDropFileFormat(expected)->read(content, dropFileContextOf(f.door, switches), caller,
                                           line);
    } catch (const RunTimeError& error) {
        readerError = error.code();
    }

    std::optional<ErrorCode> doorError;
    try {
        readDropFile(f.door, facts);  // a short or unreadable file is the trap's business
    } catch (const RunTimeError& error) {
        doorError = error.code();
    }
    if (doorError != readerError) __builtin_trap();
    if (!(f.door.session.caller == caller)) __builtin_trap();
    if (!(facts.dropFileLine == line)) __builtin_trap();
    if (f.door.session.dropFileKind != expected) __builtin_trap();
}

}  // namespace tarnwell::fuzz
