// DORINFOx.DEF: the first byte's low bit says whether a node number came on
// the command line (it changes how line 10 is read), the rest is the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    fuzz::FuzzDoor f;
    CommandLine switches;
    switches.nodeGiven = (in.byte() & 1) != 0;
    fuzz::readFuzzedDropFile(f, "C:\\BBS\\DORINFO1.DEF", in.rest(), DropFileKind::DorInfo,
                             switches);
    return 0;
}
