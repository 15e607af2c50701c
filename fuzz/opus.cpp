// The Opus user record: the first byte's low bit is the carrier (a speed of
// 9600 without it is a local log-on), the rest is the file.
#include <cstdint>

#include "drop_file_fuzz.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    fuzz::FuzzDoor f;
    f.fake.line.carrier = (in.byte() & 1) != 0;
    fuzz::readFuzzedDropFile(f, "C:\\OPUS\\LASTUSER.BBS", in.rest(), DropFileKind::Opus);
    return 0;
}
