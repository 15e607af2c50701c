/*
 * Reads a load balancer's header byte by byte and keeps what it has taken in one buffer, which the
 * later steps index by position. The first byte picks the version, and from then on each byte goes
 * to the line reader or the binary reader, which refuse a bad byte where it stands. Once the
 * header is whole, its fields are parsed in one pass, which sets the source address and ends the
 * reading. A caller asks how many bytes are wanted before each read and hands over no more,
 * because surplus bytes are dropped.
 */
#include "serve/proxy_header.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <vector>

#include "serve/address_text.h"

namespace tarnwell {

namespace {

constexpr std::string_view kLineStart = "PROXY ";
constexpr uint8_t kSignature[12] = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                    0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// Also the offset at which the address block begins.
constexpr size_t kBinaryFixed = 16;  // signature, version and command, family, length

enum Command : uint8_t { kLocal = 0x0, kProxy = 0x1 };
enum Family : uint8_t { kUnspecified = 0x0, kInet = 0x1, kInet6 = 0x2, kUnix = 0x3 };
enum Protocol : uint8_t { kStream = 0x1, kDatagram = 0x2 };
constexpr uint8_t kChecksumType = 0x03;  // PP2_TYPE_CRC32C

// The address block's size for a family: both addresses, and both ports
// for the internet families.
size_t addressBlockSize(uint8_t family) {
    switch (family) {
        case kInet:
            return 2 * 4 + 2 * 2;
        case kInet6:
            return 2 * 16 + 2 * 2;
        case kUnix:
            return 2 * 108;
        // An unspecified family has no block to measure; readBinary finishes such a header before
        // it asks, and takeBinaryByte has refused families above kUnix.
        default:
            return 0;
    }
}

// The casts to uint8_t keep a byte of 80h or more from being sign-extended where char is signed.
// Bytes 01 2C give 300. The caller makes sure that at + 1 is within the string.
uint16_t bigEndian16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(bigEndian16(bytes, at)) << 16 | bigEndian16(bytes, at + 2);
}

// CRC32C (Castagnoli), as RFC 4960 appendix B computes it.
uint32_t crc32c(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Splits at every single blank, so two blanks in a row give an empty field between them, and the
// result holds at least one field. The views point into the caller's buffer.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t blank = line.find(' ');
        fields.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos) return fields;
        line.remove_prefix(blank + 1);
    }
}

// A port of version 1: 0 to 65535 in decimal, no leading zero.
bool readPort(std::string_view text, uint16_t& port) {
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
    // test. "0" passes, "00" and "023" do not.
    if (text.empty() || text.size() > 5) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// An address of version 1 in its family's form into `bytes` (4 or 16 of
// them). inet_pton takes IPv4 only as four decimal numbers without leading
// zeros, as the protocol writes them; it reads up to a zero byte, so the
// field must hold nothing but an address's characters.
bool readAddress(std::string_view text, int family, uint8_t* bytes) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return false;
    if (text.find_first_not_of("0123456789abcdefABCDEF.:") != std::string_view::npos) {
        return false;
    }
    const std::string copy(text);
    return ::inet_pton(family, copy.c_str(), bytes) == 1;
}

}  // namespace

// Leaving Reading is what stops take, so the first fault found is the one kept.
ProxyHeader::State ProxyHeader::fail(std::string why) {
    fault_ = std::move(why);
    state_ = State::Malformed;
    return state_;
}

size_t ProxyHeader::wanted() const {
    if (state_ != State::Reading) return 0;
    // A version 1 line may end at any byte, so it is read singly. After the 12 signature bytes of
    // version 2, the 4 that complete the fixed part are asked for together.
    if (version_ != 2 || bytes_.size() < sizeof kSignature) return 1;
    if (bytes_.size() < kBinaryFixed) return kBinaryFixed - bytes_.size();
    // Cannot wrap or give 0 while Reading: binaryLength_ is set with the 16th byte, and reaching
    // it runs readBinary, which always leaves Reading.
    return binaryLength_ - bytes_.size();
}

ProxyHeader::State ProxyHeader::take(std::string_view bytes) {
    for (char c : bytes) {
        if (state_ != State::Reading) break;
        takeByte(static_cast<uint8_t>(c));
    }
    return state_;
}

void ProxyHeader::takeByte(uint8_t byte) {
    // Stored before it is judged, so both readers find the current byte at bytes_.size() - 1.
    bytes_.push_back(static_cast<char>(byte));
    if (bytes_.size() == 1) {
        if (byte == static_cast<uint8_t>(kLineStart[0])) {
            version_ = 1;
        } else if (byte == kSignature[0]) {
            version_ = 2;
        } else {
            fail("the connection does not begin with a PROXY protocol header");
            return;
        }
    }
    if (version_ == 1) {
        takeLineByte(byte);
    } else {
        takeBinaryByte(byte);
    }
}

void ProxyHeader::takeLineByte(uint8_t byte) {
    const size_t at = bytes_.size() - 1;
    if (at < kLineStart.size()) {
        if (byte != static_cast<uint8_t>(kLineStart[at])) {
            fail("the connection does not begin with a PROXY protocol header");
        }
        return;
    }
    // at is 6 or more here, so there is a byte before it; at the first one that is the blank of
    // kLineStart.
    const bool afterCr = bytes_[at - 1] == '\r';
    if (byte == '\n') {
        if (!afterCr) {
            fail("the PROXY protocol line ends with a line feed alone, not CR LF");
            return;
        }
        readLine();
        return;
    }
    if (afterCr) {
        fail("the PROXY protocol line has a carriage return without a line feed");
        return;
    }
    // Tested after the line feed branch, so a line feed as the 107th byte still completes the
    // line, while any other byte there fails.
    if (bytes_.size() >= kMaxLineLength) {
        fail("the PROXY protocol line has no CR LF within 107 bytes");
    }
}

void ProxyHeader::readLine() {
    const std::string_view line(bytes_.data(), bytes_.size() - 2);
    const std::vector<std::string_view> fields = fieldsOf(line);
    // Field 1 exists because the line was matched against kLineStart, whose blank splits it; it
    // may be empty, and then fails as an unknown name.
    if (fields[1] == "UNKNOWN") {
        state_ = State::Complete;  // the rest of the line is not looked at
        return;
    }
    const bool inet6 = fields[1] == "TCP6";
    if (fields[1] != "TCP4" && !inet6) {
        fail("the PROXY protocol line names neither TCP4, TCP6 nor UNKNOWN");
        return;
    }
    if (fields.size() != 6) {
        fail("the PROXY protocol line does not have its six fields, one blank apart");
        return;
    }
    // Sixteen bytes hold either family. The destination is checked like the source but not kept.
    std::array<uint8_t, 16> source{}, destination{};
    const int family = inet6 ? AF_INET6 : AF_INET;
    if (!readAddress(fields[2], family, source.data()) ||
        !readAddress(fields[3], family, destination.data())) {
        fail(std::string("the PROXY protocol line has an address that is not ") +
             (inet6 ? "IPv6" : "IPv4"));
        return;
    }
    uint16_t sourcePort = 0, destinationPort = 0;
    if (!readPort(fields[4], sourcePort) || !readPort(fields[5], destinationPort)) {
        fail("the PROXY protocol line has a port that is not a number from 0 to 65535");
        return;
    }
    source_ = inet6 ? ipv6AddressText(source.data(), sourcePort)
                    : ipv4AddressText(source.data(), sourcePort);
    state_ = State::Complete;
}

void ProxyHeader::takeBinaryByte(uint8_t byte) {
    const size_t at = bytes_.size() - 1;
    if (at < sizeof kSignature) {
        if (byte != kSignature[at]) {
            fail("the connection does not begin with a PROXY protocol header");
        }
        return;
    }
    if (at == 12) {
        // High half version, low half command: 21h is version 2 with PROXY.
        if (byte >> 4 != 2) {
            fail("the PROXY protocol header is of version " + std::to_string(byte >> 4) +
                 ", not 2");
        } else if ((byte & 0xF) != kLocal && (byte & 0xF) != kProxy) {
            fail("the PROXY protocol header has an unknown command");
        }
        return;
    }
    if (at == 13) {
        if (byte >> 4 > kUnix || (byte & 0xF) > kDatagram) {
            fail("the PROXY protocol header has an unknown address family or protocol");
        }
        return;
    }
    if (at == kBinaryFixed - 1) {
        // A length field of 12 gives 28 in all. The limit is tested here, before any byte of the
        // rest is asked for.
        binaryLength_ = kBinaryFixed + bigEndian16(bytes_, 14);
        if (binaryLength_ > kMaxBinaryLength) {
            fail("the PROXY protocol header is " + std::to_string(binaryLength_) +
                 " bytes long, more than the " + std::to_string(kMaxBinaryLength) + " taken");
            return;
        }
    }
    // With a length field of 0 this holds at the 16th byte already, and the header ends there.
    if (bytes_.size() >= kBinaryFixed && bytes_.size() == binaryLength_) readBinary();
}

void ProxyHeader::readBinary() {
    const uint8_t command = static_cast<uint8_t>(bytes_[12]) & 0xF;
    const uint8_t family = static_cast<uint8_t>(bytes_[13]) >> 4;
    const uint8_t protocol = static_cast<uint8_t>(bytes_[13]) & 0xF;
    // LOCAL, and an unspecified family or protocol: the block is skipped
    // whole, and the connection's own addresses stand.
    if (command == kLocal || family == kUnspecified || protocol == 0) {
        // Returns before readItems, so a checksum in such a header is not compared.
        state_ = State::Complete;
        return;
    }
    const size_t addresses = addressBlockSize(family);
    if (binaryLength_ - kBinaryFixed < addresses) {
        fail("the PROXY protocol header's addresses are shorter than their family needs");
        return;
    }
    // Run before source_ is set, so a header with a bad TLV leaves no address behind.
    if (!readItems(kBinaryFixed + addresses)) return;
    const auto* block = reinterpret_cast<const uint8_t*>(bytes_.data()) + kBinaryFixed;
    // The source address comes first in the block, and the source port follows both addresses:
    // offset 8 for INET, 32 for INET6. A UNIX header completes with source_ empty.
    if (family == kInet) source_ = ipv4AddressText(block, bigEndian16(bytes_, kBinaryFixed + 8));
    if (family == kInet6) {
        source_ = ipv6AddressText(block, bigEndian16(bytes_, kBinaryFixed + 32));
    }
    state_ = State::Complete;
}

// The TLVs from `from` to the end: each within the header; a checksum is
// compared with the header's own, its four bytes taken as zeros.
bool ProxyHeader::readItems(size_t from) {
    size_t at = from;
    while (at < bytes_.size()) {
        if (bytes_.size() - at < 3) {
            fail("the PROXY protocol header ends inside a TLV");
            return false;
        }
        const uint8_t type = static_cast<uint8_t>(bytes_[at]);
        const size_t length = bigEndian16(bytes_, at + 1);
        // Compared with what is left rather than added to at; the test above has made sure of the
        // 3 bytes subtracted.
        if (length > bytes_.size() - at - 3) {
            fail("a TLV runs past the end of the PROXY protocol header");
            return false;
        }
        if (type == kChecksumType) {
            if (length != 4) {
                fail("the PROXY protocol header's checksum is not 4 bytes long");
                return false;
            }
            // bytes_ holds exactly the whole header now, which is what the checksum covers; the
            // copy leaves it unchanged for the addresses read afterwards.
            std::string zeroed = bytes_;
            std::fill_n(zeroed.begin() + static_cast<long>(at + 3), 4, '\0');
            if (crc32c(zeroed) != bigEndian32(bytes_, at + 3)) {
                fail("the PROXY protocol header's checksum does not match");
                return false;
            }
        }
        // Moves on by at least 3 even for an empty value, so the loop ends.
        at += 3 + length;
    }
    return true;
}

}  // namespace tarnwell
