/*
 * Runs ProxyHeader over a table of version 1 and version 2 headers, sound and broken, and checks
 * the state, source and fault it ends with. Small helpers build binary headers from their parts or
 * change one byte of a recorded one. Each case is fed in pieces of several sizes, never more than
 * wanted() asks for, so the outcome cannot depend on how the bytes arrive. Extra bytes follow each
 * header to show where the reading stops. A second test gives more input to headers that have
 * already ended.
 */
#include "serve/proxy_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tarnwell {
namespace {

using State = ProxyHeader::State;

// Each pair of hex digits becomes one byte, so "0d0a" gives a carriage return and a line feed. The
// loop's bound leaves out an odd last digit, and stoi throws on a pair that does not begin with a
// number.
std::string bytesOf(std::string_view hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    }
    return bytes;
}

// These 12 bytes and the four that binary() adds make up the 16 fixed bytes of a version 2 header.
// The constants here are initialised in the order they are written, so one may use only those
// above it.
const std::string kSignature = bytesOf("0d0a0d0a000d0a515549540a");

// A version 2 header: the signature, version 2 with `command`, `family`,
// the length of `rest`, then `rest`.
std::string binary(uint8_t command, uint8_t family, const std::string& rest) {
    std::string header = kSignature;
    // The version is in the high four bits and the command in the low four: command 1 gives 0x21,
    // command 0 gives 0x20. A command above 15 would spill into the version.
    header.push_back(static_cast<char>(0x20 | command));
    header.push_back(static_cast<char>(family));
    // The length is two bytes, high byte first, and leaves out the 16 fixed bytes: the 12 bytes of
    // kInetBlock give 0x00 0x0C. A rest of 65536 bytes or more would not fit.
    header.push_back(static_cast<char>(rest.size() >> 8));
    header.push_back(static_cast<char>(rest.size() & 0xFF));
    return header + rest;
}

// 192.0.2.7:51234 to 192.0.2.1:23.
const std::string kInetBlock = bytesOf("c0000207c0000201c8220017");

// One TLV: the type, the length in two bytes with the high one first, then the value. The length
// counts the value alone, so item(0x04, "") is three bytes long with a length of 0.
std::string item(uint8_t type, const std::string& value) {
    return std::string{static_cast<char>(type), static_cast<char>(value.size() >> 8),
                       static_cast<char>(value.size() & 0xFF)} +
           value;
}

// Headers as Debian 12's HAProxy 2.6 sends them to a server of a backend,
// from callers on 127.0.0.3 and ::1: send-proxy-v2 with
// "proxy-v2-options crc32c,unique-id" (a CRC32C and a unique ID TLV).
const std::string kHaproxyInet = bytesOf(
    "0d0a0d0a000d0a515549540a2111003f7f0000037f000001906342720300049cb779ac05002937463030303030"
    "333a393036335f37463030303030313a343237325f36423342414245385f30303031");
const std::string kHaproxyInet6 = bytesOf(
    "0d0a0d0a000d0a515549540a212100870000000000000000000000000000000100000000000000000000000000"
    "000001bdc74272030004fa7d8b7705005930303030303030303030303030303030303030303030303030303030"
    "303030313a424443375f30303030303030303030303030303030303030303030303030303030303030313a3432"
    "37325f36423342414245385f30303033");
// Its health check with send-proxy-v2: LOCAL, no addresses.
const std::string kHaproxyCheck = bytesOf("0d0a0d0a000d0a515549540a20000000");

// Works on its own copy, so the recorded headers stay as they are for the other cases. The index
// must lie inside the string, as operator[] does not check it.
std::string withByte(std::string bytes, size_t at, char byte) {
    bytes[at] = byte;
    return bytes;
}

// One row of the table. A source is compared whole, and is empty where the header gives no address
// to use; a fault need only contain the text given.
struct Case {
    const char* what;
    std::string bytes;
    State state;
    std::string sourceOrFault;  // Complete: the source; Malformed: part of the fault
    size_t refusedWithin = 0;   // Malformed: refused by this many bytes (0: at the end)
};

std::vector<Case> cases() {
    // Eight groups of four digits and seven colons are 39 characters. A TCP6 line with two of them
    // is 11 + 39 + 1 + 39 + 1 + 5 + 1 + 5 + 2 = 104 bytes; UNKNOWN is three letters longer than
    // TCP6, which makes 107.
    const std::string longest6 = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
    // Exactly at the bound: 16 fixed bytes, 12 of addresses, 3 of TLV head and 993 of value make
    // 1024. A case further down drops the fixed bytes and adds one to the rest, for 1025.
    std::string atBound = binary(1, 0x11, kInetBlock + item(0x04, std::string(993, 'x')));
    // The last number of a row is where the fault must be known. For "v1 CR alone" the line has 39
    // characters, the carriage return is byte 40, and byte 41 shows that no line feed follows. A
    // length field of 65535 means 65535 + 16 = 65551 bytes, refused at byte 16 without reading the
    // rest. Literals with a zero byte inside are given their length, since a plain conversion to
    // std::string would stop at the zero.
    return {
        // Version 1.
        {"v1 TCP4 from HAProxy", "PROXY TCP4 127.0.0.2 127.0.0.1 59925 17010\r\n", State::Complete,
         "127.0.0.2:59925"},
        {"v1 TCP6", "PROXY TCP6 2001:db8::7 2001:db8::1 51234 23\r\n", State::Complete,
         "[2001:db8::7]:51234"},
        {"v1 TCP6, an IPv4 address mapped", "PROXY TCP6 ::ffff:192.0.2.7 ::1 51234 23\r\n",
         State::Complete, "192.0.2.7:51234"},
        {"v1 TCP6 at its longest, 104 bytes",
         "PROXY TCP6 " + longest6 + " " + longest6 + " 65535 65535\r\n", State::Complete,
         "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535"},
        {"v1 ports 0", "PROXY TCP4 192.0.2.7 192.0.2.1 0 0\r\n", State::Complete, "192.0.2.7:0"},
        {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", State::Complete, ""},
        {"v1 UNKNOWN at the longest, 107 bytes, the rest not looked at",
         "PROXY UNKNOWN " + longest6 + " " + longest6 + " 65535 65535\r\n", State::Complete, ""},
        {"v1 UNKNOWN with anything after it", "PROXY UNKNOWN \x01\xff zz\r\n", State::Complete, ""},
        // Version 2.
        {"v2 TCP4 from HAProxy, checksum and unique ID", kHaproxyInet, State::Complete,
         "127.0.0.3:36963"},
        {"v2 TCP6 from HAProxy, checksum and unique ID", kHaproxyInet6, State::Complete,
         "[::1]:48583"},
        {"v2 LOCAL: HAProxy's health check", kHaproxyCheck, State::Complete, ""},
        {"v2 LOCAL with addresses, skipped", binary(0, 0x11, kInetBlock), State::Complete, ""},
        {"v2 PROXY of an unspecified family", binary(1, 0x00, ""), State::Complete, ""},
        {"v2 PROXY of an unspecified protocol", binary(1, 0x10, kInetBlock), State::Complete, ""},
        {"v2 UDP over IPv4", binary(1, 0x12, kInetBlock), State::Complete, "192.0.2.7:51234"},
        {"v2 UNIX stream", binary(1, 0x31, std::string(216, '/')), State::Complete, ""},
        {"v2 TLVs of other types skipped",
         binary(1, 0x11, kInetBlock + item(0x04, "") + item(0xE0, "custom") + item(0x20, "tls")),
         State::Complete, "192.0.2.7:51234"},
        {"v2 at the bound, 1024 bytes", atBound, State::Complete, "192.0.2.7:51234"},
        // Not a header at all: refused at the first byte.
        {"an HTTP request", "GET / HTTP/1.0\r\n\r\n", State::Malformed, "does not begin", 1},
        {"a telnet client", "\xff\xfd\x18\xff\xfb\x01", State::Malformed, "does not begin", 1},
        {"an rlogin handshake", std::string("\0ann\0ann\0xterm/38400\0", 21), State::Malformed,
         "does not begin", 1},
        {"PROXX", "PROXX TCP4 192.0.2.7 192.0.2.1 51234 23\r\n", State::Malformed, "does not begin",
         5},
        // Version 1 lines that break the protocol.
        {"v1 LF alone", "PROXY TCP4 192.0.2.7 192.0.2.1 51234 23\n", State::Malformed,
         "line feed alone"},
        {"v1 CR alone", "PROXY TCP4 192.0.2.7 192.0.2.1 51234 23\rAnn\r\n", State::Malformed,
         "carriage return without", 41},
        {"v1 without CR LF in 107 bytes", "PROXY UNKNOWN " + std::string(200, 'a') + "\r\n",
         State::Malformed, "within 107 bytes", 107},
        {"v1 a byte past the longest",
         "PROXY UNKNOWN " + longest6 + " " + longest6 + " 65535 655350\r\n", State::Malformed,
         "within 107 bytes", 107},
        {"v1 two blanks", "PROXY TCP4 192.0.2.7  192.0.2.1 51234 23\r\n", State::Malformed,
         "six fields"},
        {"v1 five fields", "PROXY TCP4 192.0.2.7 192.0.2.1 51234\r\n", State::Malformed,
         "six fields"},
        {"v1 a blank at the end", "PROXY TCP4 192.0.2.7 192.0.2.1 51234 23 \r\n", State::Malformed,
         "six fields"},
        {"v1 no protocol", "PROXY \r\n", State::Malformed, "neither TCP4"},
        {"v1 UDP4", "PROXY UDP4 192.0.2.7 192.0.2.1 51234 23\r\n", State::Malformed,
         "neither TCP4"},
        {"v1 lower case", "PROXY tcp4 192.0.2.7 192.0.2.1 51234 23\r\n", State::Malformed,
         "neither TCP4"},
        {"v1 IPv4 with a leading zero", "PROXY TCP4 192.0.2.07 192.0.2.1 51234 23\r\n",
         State::Malformed, "not IPv4"},
        {"v1 IPv4 of three numbers", "PROXY TCP4 192.0.2 192.0.2.1 51234 23\r\n", State::Malformed,
         "not IPv4"},
        {"v1 an IPv6 address under TCP4", "PROXY TCP4 2001:db8::7 192.0.2.1 51234 23\r\n",
         State::Malformed, "not IPv4"},
        {"v1 an IPv4 destination under TCP6", "PROXY TCP6 2001:db8::7 192.0.2.1 51234 23\r\n",
         State::Malformed, "not IPv6"},
        {"v1 a zero byte after an address",
         std::string("PROXY TCP4 192.0.2.7\0x 192.0.2.1 51234 23\r\n", 43), State::Malformed,
         "not IPv4"},
        {"v1 a name, not an address", "PROXY TCP4 localhost 192.0.2.1 51234 23\r\n",
         State::Malformed, "not IPv4"},
        {"v1 a port with a leading zero", "PROXY TCP4 192.0.2.7 192.0.2.1 051234 23\r\n",
         State::Malformed, "port"},
        {"v1 port 65536", "PROXY TCP4 192.0.2.7 192.0.2.1 65536 23\r\n", State::Malformed, "port"},
        {"v1 a negative port", "PROXY TCP4 192.0.2.7 192.0.2.1 -1 23\r\n", State::Malformed,
         "port"},
        // Version 2 headers that break the protocol; past the signature, its
        // 16 fixed bytes are read together.
        {"v2 signature broken", withByte(kHaproxyInet, 7, 'q'), State::Malformed, "does not begin",
         8},
        {"v2 of version 1", withByte(kHaproxyInet, 12, '\x11'), State::Malformed,
         "of version 1, not 2", 16},
        {"v2 command 2", withByte(kHaproxyInet, 12, '\x22'), State::Malformed, "unknown command",
         16},
        {"v2 family 4", withByte(kHaproxyInet, 13, '\x41'), State::Malformed, "unknown address",
         16},
        {"v2 protocol 3", withByte(kHaproxyInet, 13, '\x13'), State::Malformed, "unknown address",
         16},
        {"v2 longer than the bound by a byte", binary(1, 0x11, atBound.substr(16) + "x"),
         State::Malformed, "1025 bytes long, more than the 1024", 16},
        {"v2 of the longest length", withByte(withByte(kHaproxyInet, 14, '\xff'), 15, '\xff'),
         State::Malformed, "65551 bytes long", 16},
        {"v2 addresses cut short", binary(1, 0x11, kInetBlock.substr(0, 8)), State::Malformed,
         "shorter than their family"},
        {"v2 IPv6 with IPv4's addresses", binary(1, 0x21, kInetBlock), State::Malformed,
         "shorter than their family"},
        {"v2 ends inside a TLV", binary(1, 0x11, kInetBlock + std::string("\x04\x00", 2)),
         State::Malformed, "ends inside a TLV"},
        {"v2 a TLV past the end",
         binary(1, 0x11,
                kInetBlock + item(0x05, "abc") + item(0x05, "zz").replace(2, 1, 1, '\x09')),
         State::Malformed, "runs past the end"},
        {"v2 a checksum that does not match", withByte(kHaproxyInet, 40, 'X'), State::Malformed,
         "checksum does not match"},
        {"v2 a checksum of 3 bytes", binary(1, 0x11, kInetBlock + item(0x03, "abc")),
         State::Malformed, "not 4 bytes"},
    };
}

// The header comes back with the count of bytes it was given, so a test can tell where the reading
// stopped.
struct Fed {
    ProxyHeader header;
    size_t used = 0;  // bytes given to the header
};

// Feeds `input` as the server reads it: at most wanted() bytes at a time,
// and at most `piece`.
Fed feed(const std::string& input, size_t piece) {
    Fed fed;
    // Ends as soon as the header is complete or refused. If the input runs out first the state is
    // still Reading, which no case in the table expects.
    while (fed.header.state() == State::Reading && fed.used < input.size()) {
        // The smallest of three limits: what the header asks for, the size of a piece, and what is
        // left of the input.
        const size_t count = std::min({fed.header.wanted(), piece, input.size() - fed.used});
        // A header that is still Reading has to ask for at least one byte, or fed.used would stop
        // moving. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_GT(count, 0u);
        fed.header.take(std::string_view(input).substr(fed.used, count));
        fed.used += count;
    }
    return fed;
}

TEST(ProxyHeaderTest, ReadsBothVersionsAndRefusesWhatBreaksTheProtocol) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // What follows the header: the caller's first bytes, left unread.
        const std::string input = c.bytes + "Ann\r";
        // Pieces of one byte break the header at every place, and pieces of seven break it inside
        // its fields. With the whole input allowed, wanted() alone limits each read.
        for (const size_t piece : {size_t{1}, size_t{7}, input.size()}) {
            SCOPED_TRACE("pieces of at most " + std::to_string(piece));
            const Fed fed = feed(input, piece);
            // The checks below depend on the state, so a wrong one ends the test here and shows
            // the fault.
            ASSERT_EQ(fed.header.state(), c.state) << fed.header.fault();
            // An ended header asks for nothing more, whether it was complete or refused.
            EXPECT_EQ(fed.header.wanted(), 0u);
            if (c.state == State::Complete) {
                EXPECT_EQ(fed.used, c.bytes.size()) << "taken to the header's end and no further";
                EXPECT_EQ(fed.header.source(), c.sourceOrFault);
                EXPECT_EQ(fed.header.fault(), "");
                // The signature of version 2 begins with a carriage return, so a first byte of 'P'
                // can only be version 1.
                EXPECT_EQ(fed.header.version(), c.bytes[0] == 'P' ? 1 : 2);
            } else {
                EXPECT_NE(fed.header.fault().find(c.sourceOrFault), std::string::npos)
                    << fed.header.fault();
                EXPECT_EQ(fed.header.source(), "");
                if (c.refusedWithin > 0) {
                    // This holds for the largest pieces too, so wanted() must not ask beyond the
                    // byte that decides. "GET /" has to be refused after one byte even when all of
                    // it could have been read, so the first request must be for a single byte.
                    EXPECT_LE(fed.used, c.refusedWithin);
                }
            }
        }
    }
}

TEST(ProxyHeaderTest, StaysInItsEndStateWhateverFollows) {
    // One ended header of each sort: version 1 complete, version 2 complete, and one refused.
    for (const std::string& bytes :
         {std::string("PROXY UNKNOWN\r\n"), kHaproxyCheck, std::string("GET /")}) {
        ProxyHeader header;
        // Given whole without asking wanted(), so take also meets more bytes than it needs: "GET
        // /" is decided by its first.
        header.take(bytes);
        const State end = header.state();
        ASSERT_NE(end, State::Reading);
        // What follows is a good header with an address. For the two that are Complete, reading it
        // would end in Complete as well, so the empty source below is what shows that it was
        // ignored.
        EXPECT_EQ(header.take("PROXY TCP4 192.0.2.7 192.0.2.1 51234 23\r\n"), end);
        EXPECT_EQ(header.source(), "");
    }
}

}  // namespace
}  // namespace tarnwell
