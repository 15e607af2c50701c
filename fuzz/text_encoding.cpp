// tarnwell-makedb's reading of a CSV file's encoding: the scan that tells
// UTF-8 from Windows-1252, and the conversion to UTF-8, both fed the file in
// pieces (byte 0 mod 64 + 1: the piece length; bits 6-7: the encoding
// converted from, Windows-1252, UTF-16, UTF-16BE or CP850); rest: the file.
// The scan's verdicts and first offsets must be those of one look at the
// whole file, and the conversion in pieces must give what one conversion of
// the whole gives, in valid UTF-8, whether it ends in a fault or not.
#include "makedb/text_encoding.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

namespace {

constexpr uint64_t kNowhere = UINT64_MAX;

// The offset of the first byte that begins no valid UTF-8 sequence.
uint64_t firstNotUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const auto character = decodeUtf8(text.substr(at));
        if (!character) return at;
        at += character->length;
    }
    return kNowhere;
}

uint64_t firstNotWindows1252(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) return at;
    }
    return kNowhere;
}

struct Converted {
    bool ok = false;
    std::string text;
};

Converted convert(const std::string& encoding, std::string_view file, size_t piece) {
    TextDecoder decoder;
    std::string error;
    if (!decoder.open(encoding, error)) __builtin_trap();
    Converted converted;
    std::string problem;
    for (size_t at = 0;; at += piece) {
        const std::string_view block = file.substr(std::min(at, file.size()), piece);
        const bool last = at + piece >= file.size();
        if (!decoder.decode(block, last, converted.text, problem)) {
            if (problem.empty()) __builtin_trap();
            return converted;
        }
        if (last) break;
    }
    converted.ok = true;
    return converted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t mode = in.byte();
    const std::string file = in.rest();
    const size_t piece = size_t(mode % 64) + 1;

    EncodingScan scan;
    for (size_t at = 0; at < file.size(); at += piece)
        scan.add(std::string_view(file).substr(at, piece));
    scan.finish();
    const uint64_t notUtf8 = firstNotUtf8(file);
    const uint64_t notWindows1252 = firstNotWindows1252(file);
    if (scan.utf8() != (notUtf8 == kNowhere)) __builtin_trap();
    if (scan.windows1252() != (notWindows1252 == kNowhere)) __builtin_trap();
    if (!scan.utf8() && scan.firstNotUtf8() != notUtf8) __builtin_trap();
    // The scan stops once both have failed: both first offsets are known.
    if (!scan.windows1252() && scan.firstNotWindows1252() != notWindows1252) __builtin_trap();

    static const char* const kEncodings[] = {"WINDOWS-1252", "UTF-16", "UTF-16BE", "CP850"};
    const std::string encoding = kEncodings[mode >> 6];
    const Converted whole = convert(encoding, file, file.size() + 1);
    const Converted pieces = convert(encoding, file, piece);
    if (whole.ok != pieces.ok || whole.text != pieces.text) __builtin_trap();
    if (firstNotUtf8(pieces.text) != kNowhere) __builtin_trap();
    return 0;
}
