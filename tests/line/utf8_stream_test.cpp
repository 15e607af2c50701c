// The UTF-8 filter on a stream in memory: code page 437 out as UTF-8, typed
// UTF-8 in as code page 437 (readLine's view of it is in
// tests/terminal/utf8_caller_test.cpp).
#include "line/utf8_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarnwell {
namespace {

// Kept outside the stream because the filter owns the stream below it; the test can still add
// input and inspect output through this.
struct Wire {
    std::string sent;
    std::string typed;
    int flushes = 0;
};

class WireStream : public ByteStream {
public:
    explicit WireStream(Wire& wire) : wire_(wire) {}
    bool carrier() override { return true; }
    bool hasInput() override { return !wire_.typed.empty(); }
    WakeSource wakeSource() const override { return {}; }
    // Needs a waiting byte: front() on an empty string is undefined, so hasInput must be asked
    // first.
    uint8_t readByte() override {
        const auto byte = static_cast<uint8_t>(wire_.typed.front());
        wire_.typed.erase(0, 1);
        return byte;
    }
    void write(std::string_view bytes) override { wire_.sent.append(bytes); }
    void flush() override { ++wire_.flushes; }
    void close() override {}

private:
    // Not owned: the Wire must outlive the stream, so each test declares it before the filter.
    Wire& wire_;
};

// Everything the stream gives until it has nothing.
std::string readAll(ByteStream& stream) {
    std::string got;
    while (stream.hasInput()) got += static_cast<char>(stream.readByte());
    return got;
}

// C3h A9h is U+00E9, which is 82h in code page 437. A valid character without a byte there becomes
// one question mark, as does the whole overlong E0h 80h 80h, while bytes that can never lead give
// one each.
TEST(Utf8Stream, TypedUtf8ComesInAsCodePage437) {
    const struct {
        const char* what;
        std::string typed;
        std::string in;
    } cases[] = {
        {"ASCII", "abc", "abc"},
        {"e acute", "caf\xc3\xa9", "caf\x82"},
        {"box cross, three bytes", "\xe2\x94\xbc", "\xc5"},
        {"no code page 437 byte", "\xe2\x82\xac", "?"},
        {"four bytes", "\xf0\x9f\x98\x80!", "?!"},
        {"a stray continuation byte", "a\x80x", "a?x"},
        {"cut short by ASCII", "\xc3z", "z"},
        {"cut short by a new one", "\xe2\xc3\xa9", "?\x82"},
        {"never a lead", "\xc0\xc1\xf5\xff", "????"},
        {"overlong", "\xe0\x80\x80x", "?x"},
        {"surrogate", "\xed\xa0\x80x", "?x"},
        {"DEL is a backspace", "a\x7f", "a\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Wire wire;
        wire.typed = c.typed;
        Utf8Stream stream(std::make_unique<WireStream>(wire));
        EXPECT_EQ(readAll(stream), c.in);
    }
}

// Looking for input takes the bytes from below and holds an unfinished sequence inside the filter.
// Assigning typed anew therefore loses nothing: E2h, 94h and 80h add up to U+2500, read as C4h.
TEST(Utf8Stream, ACharacterSplitAcrossLooksArrivesWhole) {
    Wire wire;
    Utf8Stream stream(std::make_unique<WireStream>(wire));
    wire.typed = "\xe2";
    EXPECT_FALSE(stream.hasInput());
    wire.typed = "\x94";
    EXPECT_FALSE(stream.hasInput());
    EXPECT_EQ(stream.readByte(), 0) << "nothing complete yet";
    wire.typed = "\x80";
    EXPECT_TRUE(stream.hasInput());
    EXPECT_EQ(stream.readByte(), 0xC4);
    EXPECT_FALSE(stream.hasInput());
}

TEST(Utf8Stream, CodePage437GoesOutAsUtf8AndFlushReachesBelow) {
    Wire wire;
    Utf8Stream stream(std::make_unique<WireStream>(wire));
    // Code page 437 has glyphs for 1Bh and 08h too, but here they must pass unchanged, or escape
    // sequences and backspacing would break.
    stream.write(std::string("\x1b[2J\r\n\b \b", 9));
    // Bytes from 80h up grow to two or three: DAh becomes E2h 94h 8Ch, and FFh, the no-break
    // space, becomes C2h A0h.
    stream.write("\xda\xc4\xbf\xff\xe1");
    EXPECT_EQ(wire.sent, std::string("\x1b[2J\r\n\b \b", 9) +
                             "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\xc2\xa0\xc3\x9f");
    stream.flush();
    // Exactly one also shows that the two writes did not flush by themselves.
    EXPECT_EQ(wire.flushes, 1);
}

}  // namespace
}  // namespace tarnwell
