// The RBBS node file: the first byte is the node number (kept small so that
// the record chosen lies within inputs the fuzzer makes), the rest the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    fuzz::FuzzDoor f;
    // As the command line sets them: record node + 1, at least 2.
    const int node = in.byte() % 32;
    CommandLine switches;
    switches.nodeGiven = node > 0;
    switches.rbbsRecord = node + 1 < 2 ? 2 : node + 1;
    fuzz::readFuzzedDropFile(f, "C:\\RBBS\\NODES.DAT", in.rest(), DropFileKind::Rbbs, switches);
    return 0;
}
