// The database definition file: the table name, one index per topic, then
// field groups. Byte 0 chooses the topic count (0 to 15); the rest is the
// file.
#include <cstdint>

#include "doorfiles/definition_file.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes bytes(data, size);
    const int topicCount = bytes.byte() % 16;
    try {
        const DefinitionFile definition = readDefinitionText(bytes.rest(), topicCount);
        if (definition.indexFiles.size() != static_cast<size_t>(topicCount)) __builtin_trap();
    } catch (const RunTimeError&) {
        // A file cut short: the trap's business.
    }
    return 0;
}
