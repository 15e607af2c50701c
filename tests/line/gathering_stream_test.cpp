// The caller's filters on a stream in memory: what reaches the stream below,
// in how many writes, and when.
#include "line/gathering_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "line/line_filters.h"

namespace tarnwell {
namespace {

// A stream in memory: the writes it took, one string each, and the bytes
// waiting for the reader.
struct MemoryLine {
    std::vector<std::string> writes;
    std::string input;
    bool carrier = true;
    bool closed = false;
};

class MemoryStream : public ByteStream {
public:
    explicit MemoryStream(MemoryLine& line) : line_(line) {}
    bool carrier() override { return line_.carrier; }
    bool hasInput() override { return !line_.input.empty(); }
    WakeSource wakeSource() const override { return {7, false}; }
    uint8_t readByte() override {
        if (line_.input.empty()) return 0;
        const auto byte = static_cast<uint8_t>(line_.input.front());
        line_.input.erase(0, 1);
        return byte;
    }
    void write(std::string_view bytes) override { line_.writes.emplace_back(bytes); }
    void close() override { line_.closed = true; }

private:
    MemoryLine& line_;
};

struct Gathered {
    MemoryLine below;
    GatheringStream stream{std::make_unique<MemoryStream>(below)};
};

// The prints of a screen leave in one write, at each point where the door
// may wait or the caller may be gone.
TEST(GatheringStream, SendsWhatItGatheredInOneWriteWhereTheBytesMustHaveLeft) {
    const struct {
        const char* when;
        void (*step)(Gathered&);
    } cases[] = {
        {"flush", [](Gathered& g) { g.stream.flush(); }},
        {"a look for input that finds none",
         [](Gathered& g) { EXPECT_FALSE(g.stream.hasInput()); }},
        {"the carrier found gone",
         [](Gathered& g) {
             g.below.carrier = false;
             EXPECT_FALSE(g.stream.carrier());
         }},
        {"close",
         [](Gathered& g) {
             g.stream.close();
             EXPECT_TRUE(g.below.closed);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Gathered g;
        g.stream.write("\x1b[2J");
        g.stream.write("\x1b[1;1H");
        g.stream.write("Title");
        EXPECT_TRUE(g.below.writes.empty()) << "nothing left yet";
        c.step(g);
        EXPECT_EQ(g.below.writes, std::vector<std::string>{"\x1b[2J\x1b[1;1HTitle"});
        g.stream.flush();
        EXPECT_EQ(g.below.writes.size(), 1u) << "nothing is sent twice";
    }
}

TEST(GatheringStream, KeepsGatheringWhileTheCallerIsThereOrTyping) {
    Gathered g;
    g.stream.write("ab");
    EXPECT_TRUE(g.stream.carrier());
    g.below.input = "x";
    EXPECT_TRUE(g.stream.hasInput());
    EXPECT_EQ(g.stream.readByte(), 'x');
    EXPECT_TRUE(g.below.writes.empty());
    EXPECT_EQ(g.stream.wakeSource().descriptor, 7) << "the wait watches the stream below";
}

TEST(GatheringStream, AFullBufferLeavesAtOnce) {
    Gathered g;
    const std::string part(GatheringStream::kGatherBytes / 2, 'a');
    g.stream.write(part);
    EXPECT_TRUE(g.below.writes.empty());
    g.stream.write(part);
    ASSERT_EQ(g.below.writes.size(), 1u);
    EXPECT_EQ(g.below.writes[0], part + part);
}

// A write below that fails loses what it carried, so that nothing is sent
// twice after the error.
TEST(GatheringStream, AFailedWriteLeavesNothingToSendAgain) {
    struct FailingStream : MemoryStream {
        using MemoryStream::MemoryStream;
        void write(std::string_view) override { throw std::runtime_error("line error"); }
    };
    MemoryLine below;
    GatheringStream stream(std::make_unique<FailingStream>(below));
    stream.write("lost");
    EXPECT_THROW(stream.flush(), std::runtime_error);
    EXPECT_NO_THROW(stream.flush());
}

// Going out, the bytes meet the UTF-8 conversion first and the gathering
// after it; coming in, the gathering sends what waits before the door waits.
TEST(CallerFilters, Utf8ConversionStandsAboveTheGathering) {
    MemoryLine below;
    LineSpec line;
    line.utf8Caller = true;
    const std::unique_ptr<ByteStream> stream =
        withCallerFilters(std::make_unique<MemoryStream>(below), line);
    stream->write("\xc4");
    stream->write("\xb3");
    EXPECT_TRUE(below.writes.empty());
    EXPECT_FALSE(stream->hasInput());
    EXPECT_EQ(below.writes, std::vector<std::string>{"\xe2\x94\x80\xe2\x94\x82"});

    MemoryLine plain;
    const std::unique_ptr<ByteStream> bytes =
        withCallerFilters(std::make_unique<MemoryStream>(plain), LineSpec{});
    bytes->write("\xc4");
    bytes->flush();
    EXPECT_EQ(plain.writes, std::vector<std::string>{"\xc4"}) << "no conversion without /U";
}

}  // namespace
}  // namespace tarnwell
