// TARNWELL.DEF: the fuzzer's bytes as the configuration file.
#include <cstdint>

#include "doorfiles/config_file.h"
#include "fuzz_bytes.h"
#include "startup/startup_files.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzDoor f;
    f.fake.files.files[kConfigFileName] = fuzz::FuzzBytes(data, size).rest();
    try {
        readConfig(f.door);
    } catch (const RunTimeError&) {
        return 0;  // a file that cannot be read as a configuration
    }
    // The topic table is sized from item 8 and must match it.
    if (f.door.config.topicCount < 0 || f.door.config.topicCount > kMaxTopicCount ||
        f.door.topics.size() != size_t(f.door.config.topicCount) + 1) {
        __builtin_trap();
    }
    return 0;
}
