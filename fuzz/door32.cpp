// DOOR32.SYS: the fuzzer's bytes as the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzDoor f;
    fuzz::readFuzzedDropFile(f, "/sbbs/node1/door32.sys", fuzz::FuzzBytes(data, size).rest(),
                             DropFileKind::Door32);
    return 0;
}
