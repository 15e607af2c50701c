// PCBOARD.SYS in both layouts: the first byte's low bit picks the newer one
// (the /P=14 switch), the rest is the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    fuzz::FuzzDoor f;
    CommandLine switches;
    switches.pcboard14 = (in.byte() & 1) != 0;
    fuzz::readFuzzedDropFile(f, "C:\\PCB\\PCBOARD.SYS", in.rest(), DropFileKind::PcBoard, switches);
    return 0;
}
