/*
 * Judges a file's bytes as UTF-8 and as Windows-1252 in one pass, and converts text of other
 * encodings to UTF-8 through iconv. The scan keeps an open UTF-8 sequence in its members between
 * calls of add(), so blocks must come in file order, and finish() settles a sequence still open.
 * The decoder needs a successful open() before it converts. decode() then stores a cut character
 * itself, while convert() leaves it in the caller's input.
 */
#include "makedb/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "common/basic_text.h"
#include "common/cp437.h"

namespace tarnwell {

namespace {

// The bytes Windows-1252 leaves without a character.
bool undefinedInWindows1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

}  // namespace

void EncodingScan::add(std::string_view block) {
    const uint64_t start = offset_;
    offset_ += block.size();
    size_t at = 0;
    while (at < block.size() && !settled()) {
        // An open sequence takes the next byte whatever it is. C3h followed by "A" must fail as
        // UTF-8, and the ASCII skip below would pass over the "A" unseen.
        if (needed_ > 0) {
            continuationByte(static_cast<unsigned char>(block[at]), start + at);
            ++at;
            continue;
        }
        at += asciiLength(block.substr(at));
        if (at == block.size()) break;
        highByte(static_cast<unsigned char>(block[at]), start + at);
        ++at;
    }
}

void EncodingScan::finish() {
    // The fault is placed at the sequence's first byte, not at the end of the file.
    if (needed_ > 0 && utf8()) firstNotUtf8_ = sequenceStart_;
    needed_ = 0;
}

void EncodingScan::highByte(unsigned char byte, uint64_t offset) {
    // This test comes before the return below: once UTF-8 has failed, it is the only one left for
    // the byte.
    if (windows1252() && undefinedInWindows1252(byte)) {
        firstNotWindows1252_ = offset;
        byteNotWindows1252_ = byte;
    }
    if (!utf8()) return;
    // The second byte's range rules out overlong forms (E0h, F0h),
    // surrogates (EDh) and code points past U+10FFFF (F4h).
    const size_t length = utf8SequenceLength(byte);
    if (length < 2) {
        firstNotUtf8_ = offset;
        return;
    }
    // F4h, for example, needs three more bytes, the first of them from 80h to 8Fh, so F4h 90h
    // fails at the second byte.
    needed_ = int(length) - 1;
    sequenceStart_ = offset;
    lowest_ = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
    highest_ = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
}

void EncodingScan::continuationByte(unsigned char byte, uint64_t offset) {
    if (byte < lowest_ || byte > highest_) {
        // With E0h at offset 10 and 9Fh at 11, the offset kept is 10, where the broken sequence
        // began.
        if (utf8()) firstNotUtf8_ = sequenceStart_;
        needed_ = 0;
        // The byte begins what follows; UTF-8 has failed, so only
        // Windows-1252 still judges it.
        if (byte >= 0x80) highByte(byte, offset);
        return;
    }
    // A byte can fit one encoding and not the other: C3h 81h is valid UTF-8, but its 81h rules out
    // Windows-1252.
    if (windows1252() && undefinedInWindows1252(byte)) {
        firstNotWindows1252_ = offset;
        byteNotWindows1252_ = byte;
    }
    --needed_;
    // Only the second byte of a sequence has a narrowed range; those after it may be anything from
    // 80h to BFh.
    lowest_ = 0x80;
    highest_ = 0xBF;
}

std::string utf16MarkAt(std::string_view start) {
    if (start.size() >= 2 && start[0] == '\xFF' && start[1] == '\xFE') return "UTF-16LE";
    if (start.size() >= 2 && start[0] == '\xFE' && start[1] == '\xFF') return "UTF-16BE";
    return {};
}

bool isUtf8Name(std::string_view encoding) {
    const std::string name = upperCase(encoding);
    return name == "UTF-8" || name == "UTF8";
}

struct TextDecoder::State {
    // iconv_t(-1) is what iconv_open returns on failure, so it also marks that nothing is open and
    // nothing must be closed.
    iconv_t converter = iconv_t(-1);
    std::string cut;  // the start of a character the last block's end cut
    ~State() {
        if (converter != iconv_t(-1)) iconv_close(converter);
    }
};

TextDecoder::TextDecoder() : state_(std::make_unique<State>()) {}

TextDecoder::~TextDecoder() = default;

bool TextDecoder::open(const std::string& encoding, std::string& error) {
    State& s = *state_;
    if (s.converter != iconv_t(-1)) iconv_close(s.converter);
    s.converter = iconv_open("UTF-8", encoding.c_str());
    s.cut.clear();
    encoding_ = encoding;
    if (s.converter == iconv_t(-1)) {
        error = "the encoding " + encoding +
                " is not one the C library converts (iconv -l lists those it does)";
        return false;
    }
    return true;
}

void TextDecoder::reset() {
    State& s = *state_;
    s.cut.clear();
    // Null input and output put the converter back into its initial shift state without writing
    // anything.
    if (s.converter != iconv_t(-1)) iconv(s.converter, nullptr, nullptr, nullptr, nullptr);
}

bool TextDecoder::decode(std::string_view block, bool last, std::string& out,
                         std::string& problem) {
    State& s = *state_;
    // A character cut by the last block is joined to this one's first bytes.
    std::string joined;
    if (!s.cut.empty()) {
        joined = std::move(s.cut);
        joined.append(block);
        s.cut.clear();
        // The view now points into `joined`, which must therefore outlive the loop.
        block = joined;
    }
    char* in = const_cast<char*>(block.data());
    size_t left = block.size();
    char buffer[16384];
    while (true) {
        char* to = buffer;
        size_t room = sizeof buffer;
        const size_t done = left > 0 ? iconv(s.converter, &in, &left, &to, &room)
                                     : iconv(s.converter, nullptr, nullptr, &to, &room);
        // Saved at once, since the append may change errno.
        const int cause = errno;
        out.append(buffer, size_t(to - buffer));
        if (done != size_t(-1)) {
            // With `last`, a pass that wrote something is followed by one with no input, which
            // writes out what iconv still holds; a pass that writes nothing ends the loop.
            if (left == 0 && (!last || to == buffer)) return true;
            continue;  // the end of the file: what the conversion still holds
        }
        // The buffer was full: its text is already in `out`, and `in` and `left` have moved on, so
        // the next pass resumes there.
        if (cause == E2BIG) continue;
        if (cause == EINVAL && !last) {
            // For UTF-16LE, a block of five bytes leaves its fifth here, to be joined to the next
            // block.
            s.cut.assign(in, left);
            return true;
        }
        problem = cause == EINVAL ? "the file ends inside a character of " + encoding_
                                  : "the byte " + hexByte(static_cast<unsigned char>(*in)) +
                                        " is not a character of " + encoding_;
        return false;
    }
}

TextDecoder::Converted TextDecoder::convert(std::string_view& in, bool last, char*& out,
                                            size_t& room, std::string& problem) {
    State& s = *state_;
    while (true) {
        // Tested before the room, so that input used up is reported as such even when the output
        // is exactly full.
        if (in.empty()) {
            if (!last) return Converted::NeedInput;
            // The end of the file: what the conversion still holds.
            if (iconv(s.converter, nullptr, nullptr, &out, &room) == size_t(-1) && errno == E2BIG) {
                return Converted::Full;
            }
            return Converted::Ended;
        }
        if (room == 0) return Converted::Full;
        char* from = const_cast<char*>(in.data());
        size_t left = in.size();
        const size_t done = iconv(s.converter, &from, &left, &out, &room);
        const int cause = errno;
        in = std::string_view(from, left);
        if (done != size_t(-1)) continue;
        if (cause == E2BIG) return Converted::Full;
        // `in` now holds only the cut character's first bytes; the caller must pass them again, in
        // front of the next block.
        if (cause == EINVAL && !last) return Converted::NeedInput;
        problem = cause == EINVAL ? "the file ends inside a character of " + encoding_
                                  : "the byte " + hexByte(static_cast<unsigned char>(*from)) +
                                        " is not a character of " + encoding_;
        return Converted::Fault;
    }
}

}  // namespace tarnwell
