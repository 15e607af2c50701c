// TextDecoder::convert, which writes the UTF-8 of a file straight into the
// CSV reader's block: whatever its input is cut into and however little
// room each call has (room for one character at least), the text is the
// text decode() gives, and a fault comes after the text before it.
#include "makedb/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

using namespace std::string_literals;

// The text of `bytes` converted in pieces of `inputStep` bytes into room of
// `room` bytes a call; `problem` set at a fault.
std::string convertInPieces(const std::string& encoding, const std::string& bytes, size_t inputStep,
                            size_t room, std::string& problem) {
    TextDecoder decoder;
    std::string error;
    EXPECT_TRUE(decoder.open(encoding, error)) << error;
    std::string text, pending;
    size_t next = 0;
    while (true) {
        const bool last = next >= bytes.size();
        std::string_view in(pending);
        char buffer[8];
        char* out = buffer;
        size_t left = std::min(room, sizeof buffer);
        const TextDecoder::Converted step = decoder.convert(in, last, out, left, problem);
        text.append(buffer, size_t(out - buffer));
        pending = std::string(in);
        if (step == TextDecoder::Converted::Ended || step == TextDecoder::Converted::Fault) {
            return text;
        }
        if (step == TextDecoder::Converted::NeedInput) {
            pending += bytes.substr(next, inputStep);
            next += inputStep;
        }
    }
}

TEST(TextDecoder, ConvertGivesTheTextOfDecodeHoweverItIsCut) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string problem;  // of a fault; empty for none
    };
    const Case cases[] = {
        {"WINDOWS-1252", "Jos\xe9, \x93quoted\x94 \x80 5\r\nM\xfcnchen\n", ""},
        {"CP850",
         "\x9a"
         "ber \x81 und \x84\n",
         ""},
        // Zoë, a line feed, U+1F600 (two UTF-16 units), CR LF.
        {"UTF-16", "\xff\xfeZ\0o\0\xeb\0\n\0\x3d\xd8\x00\xde\r\0\n\0"s, ""},
        {"UTF-16", "\xff\xfe" "A\0B"s, "the file ends inside a character of UTF-16"},
        {"WINDOWS-1252",
         "ab\ncd\x81"
         "ef",
         "the byte 81h is not a character of WINDOWS-1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TextDecoder whole;
        std::string error, expected, problem;
        ASSERT_TRUE(whole.open(c.encoding, error)) << error;
        const bool decoded = whole.decode(c.bytes, true, expected, problem);
        EXPECT_EQ(decoded, c.problem.empty());
        EXPECT_EQ(problem, c.problem);
        for (const size_t inputStep : {size_t(1), size_t(3), size_t(1000)}) {
            // Room for the longest character of UTF-8, and more.
            for (const size_t room : {size_t(4), size_t(5), size_t(8)}) {
                SCOPED_TRACE(std::to_string(inputStep) + " bytes in, room " + std::to_string(room));
                std::string fault;
                EXPECT_EQ(convertInPieces(c.encoding, c.bytes, inputStep, room, fault), expected);
                EXPECT_EQ(fault, c.problem);
            }
        }
    }
}

}  // namespace
}  // namespace tarnwell
