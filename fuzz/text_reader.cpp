// TextReader: the first byte mod 64 gives how many of the next bytes are the
// reads to make (line, item, number or the end tests, two bits each); the
// rest is the file, repeated until it holds 2 MB when bit 6 of the first
// byte is set (long lines and many items). After those reads, items are
// read until the file ends.
#include "common/text_reader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_bytes.h"

using namespace tarnwell;

namespace {

// Returns false once the reader has thrown: only the end of the file may
// stop it, so the reader must be at its end then.
bool readOnce(TextReader& reader, uint8_t op) {
    try {
        switch (op % 4) {
            case 0: {
                const std::string line = reader.readLine();
                if (line.find_first_of("\r\n\x1a") != std::string::npos) __builtin_trap();
                break;
            }
            case 1:
                if (reader.readItem().find('\x1a') != std::string::npos) __builtin_trap();
                break;
            case 2:
                reader.readNumber();
                break;
            case 3:
                if (reader.atEnd() && !reader.atEndOfEntries()) __builtin_trap();
                break;
        }
    } catch (const RunTimeError& error) {
        if (error.code() != ErrorCode::InputPastEndOfFile || !reader.atEnd()) __builtin_trap();
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t first = in.byte();
    const std::string ops = in.take(first % 64);
    std::string content = in.rest();
    if ((first & 64) && !content.empty()) {
        const std::string piece = content;
        while (content.size() < (2u << 20)) content += piece;
    }
    TextReader reader(content);
    for (char op : ops) {
        if (!readOnce(reader, static_cast<uint8_t>(op))) return 0;
    }
    // Every item read takes at least one byte, so this ends within the size.
    for (size_t i = 0; i <= content.size(); ++i) {
        if (!readOnce(reader, 1)) return 0;
    }
    __builtin_trap();  // the reader did not come to the end
}
