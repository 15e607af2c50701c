// DOOR.SYS: the fuzzer's bytes as the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzDoor f;
    fuzz::readFuzzedDropFile(f, "C:\\BBS\\DOOR.SYS", fuzz::FuzzBytes(data, size).rest(),
                             DropFileKind::DoorSys);
    return 0;
}
