// The encodings a CSV file comes in, and their conversion to UTF-8, the text
// the rest of tarnwell-makedb reads. Both work on one block of the file at a
// time, carrying a character cut by a block's end over to the next, so that
// a reader of blocks can scan and convert each block as it arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwell {

// What the bytes of a file say of their encoding, from one pass over them:
// whether they are valid UTF-8, whether they are valid Windows-1252 (every
// byte is a character there but 81h, 8Dh, 8Fh, 90h and 9Dh), and where each
// first fails. A UTF-16 byte order mark is told by startsWithUtf16Mark().
class EncodingScan {
public:
    // Looks at the next block of the file.
    void add(std::string_view block);
    // After the last block: a UTF-8 sequence cut by the file's end is not UTF-8.
    void finish();

    bool utf8() const { return firstNotUtf8_ == kNowhere; }
    bool windows1252() const { return firstNotWindows1252_ == kNowhere; }
    // The offset of the first byte that is not UTF-8, and the first that is
    // not Windows-1252 (and that byte); meaningful when the test fails.
    uint64_t firstNotUtf8() const { return firstNotUtf8_; }
    uint64_t firstNotWindows1252() const { return firstNotWindows1252_; }
    unsigned char byteNotWindows1252() const { return byteNotWindows1252_; }
    // Both have failed: the rest of the file need not be looked at.
    bool settled() const { return !utf8() && !windows1252(); }

private:
    static constexpr uint64_t kNowhere = UINT64_MAX;
    // One byte at or above 80h, at `offset` in the file.
    void highByte(unsigned char byte, uint64_t offset);
    // One byte of a UTF-8 sequence begun before it.
    void continuationByte(unsigned char byte, uint64_t offset);

    uint64_t offset_ = 0;  // of the next block's first byte in the file
    // The UTF-8 sequence under way: the continuation bytes it still needs,
    // the range the next one must lie in, and where it began.
    int needed_ = 0;
    unsigned char lowest_ = 0x80;
    unsigned char highest_ = 0xBF;
    uint64_t sequenceStart_ = 0;
    uint64_t firstNotUtf8_ = kNowhere;
    uint64_t firstNotWindows1252_ = kNowhere;
    unsigned char byteNotWindows1252_ = 0;
};

// The byte order mark of UTF-16 that `start` (the file's first bytes) begins
// with: "UTF-16LE" or "UTF-16BE", or empty when there is none.
std::string utf16MarkAt(std::string_view start);

// The encoding names that mean UTF-8, in any case: text read as it is.
bool isUtf8Name(std::string_view encoding);

// A conversion from an encoding the C library's iconv knows to UTF-8.
class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Opens the conversion from `encoding` (an iconv name: CP1252, CP850,
    // ISO-8859-15, UTF-16, ...). False with `error` when iconv does not know it.
    bool open(const std::string& encoding, std::string& error);
    // Starts again, as at the start of a file.
    void reset();
    // Appends the UTF-8 form of `block` (the next bytes of the file) to
    // `out`. A character that the block's end cuts waits for the next call;
    // `last` says the block ends the file. False at the first byte that is
    // no character of the encoding (or a character cut by the file's end),
    // with `problem` ("the byte 81h is not a character of CP1252"); `out`
    // then ends with the text before it.
    bool decode(std::string_view block, bool last, std::string& out, std::string& problem);

    // What convert() stopped at.
    enum class Converted {
        Full,       // `out` has no room left for the next character
        NeedInput,  // `in` is taken, but for the start of a character it cuts
        Ended,      // `in` is taken and, with `last`, the conversion is done
        Fault       // `in` stops at a byte that is no character (see `problem`)
    };
    // Converts `in` (the next bytes of the file) into `out`, at most `room`
    // bytes of UTF-8 written straight there: both move on by what was done
    // (nothing, when `room` is too small for the next character: up to 4).
    // `last` says the file ends with `in`. A fault is as for decode(). Not to
    // be mixed with decode() between two reset()s.
    Converted convert(std::string_view& in, bool last, char*& out, size_t& room,
                      std::string& problem);

    const std::string& encoding() const { return encoding_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string encoding_;
};

}  // namespace tarnwell
