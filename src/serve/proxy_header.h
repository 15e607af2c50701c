// The PROXY protocol header (versions 1 and 2, as HAProxy's send-proxy and
// send-proxy-v2 write it) that a load balancer puts before the first byte
// of each connection it passes on, naming the caller's address; the
// protocol is described in HAProxy's proxy-protocol.txt. A pure reader, fed
// as the bytes come and never asking for a byte past the header, so that
// what follows it (telnet, the rlogin handshake, the caller's typing) stays
// unread for the greeting; it can be tested and fuzzed on its own.
//
// Version 1 is one line of US-ASCII, at most 107 bytes with its CR LF:
//     PROXY TCP4 192.0.2.7 198.51.100.1 51234 23\r\n
//     PROXY TCP6 2001:db8::7 2001:db8::1 51234 23\r\n
//     PROXY UNKNOWN ...\r\n            (the connection's own addresses stand)
// Version 2 is binary: a 12-byte signature (0D 0A 0D 0A 00 0D 0A 51 55 49 54
// 0A), the version 2 and the command (LOCAL 0, PROXY 1) in one byte, the
// address family (UNSPEC 0, INET 1, INET6 2, UNIX 3) and protocol (UNSPEC 0,
// STREAM 1, DGRAM 2) in one byte, and the length of the rest (big-endian
// 16 bits): the source and destination addresses (4, 16 or 108 bytes each)
// and ports (16 bits each, not for UNIX), then type-length-value items
// (a type byte, a big-endian 16-bit length, the value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

class ProxyHeader {
public:
    enum class State { Reading, Complete, Malformed };

    // The longest version 1 line, CR LF included.
    static constexpr size_t kMaxLineLength = 107;
    // The longest version 2 header taken: its 16 bytes, addresses of up to
    // 216 bytes (UNIX) and the TLVs HAProxy adds (its unique ID of up to 128
    // bytes, the authority, the TLS names and a checksum), with room to
    // spare. A longer one is refused as soon as its length is read.
    static constexpr size_t kMaxBinaryLength = 1024;

    // How many bytes the header may take now: never more than is left of
    // it (one at a time while the version and the end of a line are not
    // known), so that the byte after it stays unread; 0 once Complete or
    // Malformed.
    size_t wanted() const;

    // Takes the next bytes, at most wanted() of them. Reading while more is
    // needed; Complete once the header is whole and valid; Malformed (and
    // stays so) at the first byte that breaks the protocol: a connection
    // that does not begin with either signature, a line without its CR LF
    // within kMaxLineLength or with fields that are not exactly the
    // protocol's (one blank between them, addresses of the named family,
    // ports from 0 to 65535 without leading zeros), a version other than 2,
    // an unknown command, family or protocol, a header longer than
    // kMaxBinaryLength, addresses shorter than their family needs, a TLV
    // that runs past the header's end, or a checksum (CRC32C TLV) that does
    // not match. Bytes after Complete or Malformed are not looked at.
    State take(std::string_view bytes);

    State state() const { return state_; }
    // Why the header is Malformed, as words for the sysop's log.
    const std::string& fault() const { return fault_; }
    // 1 or 2 once the first byte told which, else 0.
    int version() const { return version_; }
    // Bytes taken so far.
    size_t length() const { return bytes_.size(); }

    // Once Complete: the caller's address as the header names it
    // ("192.0.2.7:51234", "[2001:db8::7]:51234", an IPv4 address mapped into
    // IPv6 as IPv4); empty where the connection's own peer stands: version
    // 1's UNKNOWN, version 2's LOCAL (the balancer's own health check), an
    // unspecified family or protocol, and a UNIX socket's path.
    const std::string& source() const { return source_; }

private:
    State fail(std::string why);
    void takeByte(uint8_t byte);
    void takeLineByte(uint8_t byte);
    void takeBinaryByte(uint8_t byte);
    void readLine();
    void readBinary();
    bool readItems(size_t from);

    State state_ = State::Reading;
    int version_ = 0;
    size_t binaryLength_ = 0;  // version 2: 16 and the length its header gives
    std::string bytes_;
    std::string source_;
    std::string fault_;
};

}  // namespace tarnwell
