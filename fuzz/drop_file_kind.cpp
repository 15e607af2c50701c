// detectDropFileKind on the fuzzer's bytes as a drop-file path.
#include "dropfile/drop_file_kind.h"

#include <cstdint>
#include <string_view>

#include "fuzz_bytes.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::FuzzBytes(data, size).rest();
    try {
        if (detectDropFileKind(path) == DropFileKind::None) __builtin_trap();
    } catch (const RunTimeError&) {
        // Only a short name ending in BBS has no character to decide by.
        if (path.size() >= 12) __builtin_trap();
    }
    return 0;
}
