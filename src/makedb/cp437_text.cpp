#include "makedb/cp437_text.h"

#include "common/cp437.h"

namespace tarnwell {

namespace {

// The length of the UTF-8 sequence that starts with `lead`, and its code
// point in `point`; 0 when `text` at `at` holds no valid sequence.
size_t sequenceAt(std::string_view text, size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    return length;
}

// The near form's length of one character the code page lacks, as the
// writer would store it; 0 when it has none under `options`.
size_t nearFormLength(std::string_view character, const ValueOptions& options) {
    if (!options.transliterate) return 0;
    static const FieldSpec memo{"M", 'M', 10, 0};
    std::string stored, text, problem;
    if (!encodeValue(memo, character, options, stored, text, problem)) return 0;
    return text.size();
}

}  // namespace

size_t cp437Length(std::string_view utf8, const ValueOptions& options) {
    size_t length = 0;
    for (size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++length;
            ++at;
            continue;
        }
        char32_t point = 0;
        const size_t bytes = sequenceAt(utf8, at, point);
        if (bytes == 0) {
            ++length;
            ++at;
            continue;
        }
        const size_t near = unicodeToCp437(point) ? 1 : nearFormLength(utf8.substr(at, bytes), options);
        length += near > 0 ? near : 1;
        at += bytes;
    }
    return length;
}

uint64_t replaceUnmappable(std::string& utf8, const ValueOptions& options, char replacement) {
    uint64_t replaced = 0;
    std::string out;
    size_t copied = 0;  // utf8 up to here is in out, or nothing was replaced yet
    for (size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t point = 0;
        const size_t bytes = sequenceAt(utf8, at, point);
        if (bytes == 0) {
            ++at;
            continue;
        }
        if (!unicodeToCp437(point) && nearFormLength(utf8.substr(at, bytes), options) == 0) {
            out.append(utf8, copied, at - copied);
            out.push_back(replacement);
            copied = at + bytes;
            ++replaced;
        }
        at += bytes;
    }
    if (replaced > 0) {
        out.append(utf8, copied, std::string::npos);
        utf8.swap(out);
    }
    return replaced;
}

}  // namespace tarnwell
