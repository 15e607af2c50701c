// The drop-file targets share one run: the fuzzer's bytes as the drop file
// under a name of the kind being fuzzed, read the way start-up reads it.
#pragma once

#include <string>

#include "fuzz_bytes.h"
#include "platform/serial.h"
#include "startup/drop_file.h"

namespace tarnwell::fuzz {

// Reads `content` as the drop file `path` (whose name picks the reader) and
// checks what every reader promises about the session it fills.
inline void readFuzzedDropFile(FuzzDoor& f, const std::string& path, std::string content,
                               DropFileKind expected) {
    f.door.session.modemStatusPort = kCom1ModemStatus;
    f.door.config.dropFilePath = path;
    f.fake.files.files[path] = std::move(content);
    try {
        readDropFile(f.door);
    } catch (const RunTimeError&) {
        return;  // a short or unreadable file: the trap's business
    }
    if (f.door.session.dropFileKind != expected) __builtin_trap();
}

}  // namespace tarnwell::fuzz
