// Telnet stacked on a byte stream of the test's own: what the stream below
// carries, both ways.
#include "line/telnet_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarnwell {
namespace {

// The stream below: bytes the client sent, and what went on the wire.
struct WireStream : ByteStream {
    std::string fromClient;
    std::string wire;
    bool open = true;

    bool carrier() override { return open; }
    bool hasInput() override { return !fromClient.empty(); }
    WakeSource wakeSource() const override { return {open ? 7 : -1, false}; }
    uint8_t readByte() override {
        if (fromClient.empty()) return 0;
        const auto byte = static_cast<uint8_t>(fromClient.front());
        fromClient.erase(0, 1);
        return byte;
    }
    void write(std::string_view bytes) override { wire.append(bytes); }
    void close() override { open = false; }
};

TEST(TelnetStream, FiltersTheClientAndEscapesTheDoor) {
    auto owned = std::make_unique<WireStream>();
    WireStream& below = *owned;
    TelnetStream telnet(std::move(owned));

    // IAC DO ECHO is answered by the carrier check already; the data comes
    // out without the command, Enter as one CR, IAC IAC as one FFh.
    below.fromClient = "\xff\xfd\x01" "ab\r\n\xff\xff";
    EXPECT_TRUE(telnet.carrier());
    EXPECT_EQ(below.wire, "\xff\xfb\x01");
    std::string data;
    while (telnet.hasInput()) data.push_back(static_cast<char>(telnet.readByte()));
    EXPECT_EQ(data, "ab\r\xff");
    EXPECT_EQ(telnet.readByte(), 0);

    below.wire.clear();
    telnet.write("x\xffy");
    EXPECT_EQ(below.wire, "x\xff\xffy");

    // The door's wait watches the stream below; commands alone are no data.
    below.fromClient = "z";
    EXPECT_TRUE(telnet.hasInput());
    EXPECT_EQ(telnet.wakeSource().descriptor, 7);
    EXPECT_EQ(telnet.readByte(), 'z');
    below.fromClient = "\xff\xfb\x03";  // WILL SUPPRESS-GO-AHEAD
    EXPECT_FALSE(telnet.hasInput());

    telnet.close();
    EXPECT_FALSE(telnet.carrier());
    EXPECT_EQ(telnet.wakeSource().descriptor, -1);
}

}  // namespace
}  // namespace tarnwell
