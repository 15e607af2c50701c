// tarnwell-serve's reader of a load balancer's PROXY protocol header: byte
// 0 mod 16 + 1 is the most the server reads at once, the rest is what the
// connection brings (the header, then the caller's bytes). The reader must
// never ask for a byte past the header or for none while it reads, end
// within its bounds, name an address only in the server's own form, and
// come to the same end however the bytes are cut.
#include "serve/proxy_header.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tarnwell;

namespace {

using State = ProxyHeader::State;

struct Fed {
    ProxyHeader header;
    size_t used = 0;
};

Fed feed(std::string_view input, size_t piece) {
    Fed fed;
    while (fed.header.state() == State::Reading && fed.used < input.size()) {
        const size_t wanted = fed.header.wanted();
        if (wanted == 0) __builtin_trap();
        const size_t count = std::min({wanted, piece, input.size() - fed.used});
        fed.header.take(input.substr(fed.used, count));
        fed.used += count;
        // Every byte given is taken, but those after a fault.
        if (fed.header.state() != State::Malformed && fed.header.length() != fed.used) {
            __builtin_trap();
        }
    }
    return fed;
}

// "a.b.c.d:port" or "[hex:...]:port".
bool inServersForm(const std::string& address) {
    if (address.empty()) return true;
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size()) return false;
    for (size_t at = colon + 1; at < address.size(); ++at) {
        if (address[at] < '0' || address[at] > '9') return false;
    }
    const std::string host = address.substr(0, colon);
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    for (char c : bracketed ? host.substr(1, host.size() - 2) : host) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!(bracketed ? hex || c == ':' || c == '.' : (c >= '0' && c <= '9') || c == '.')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const size_t piece = (bytes[0] % 16) + 1;
    const std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const Fed fed = feed(input, piece);
    const ProxyHeader& header = fed.header;
    if (header.state() != State::Reading && header.wanted() != 0) __builtin_trap();
    if (header.state() == State::Reading && fed.used != input.size()) __builtin_trap();
    // Bounded: a line of 107 bytes, a binary header of kMaxBinaryLength.
    if (fed.used > std::max(ProxyHeader::kMaxLineLength, ProxyHeader::kMaxBinaryLength)) {
        __builtin_trap();
    }
    if (header.state() == State::Malformed &&
        (header.fault().empty() || !header.source().empty())) {
        __builtin_trap();
    }
    if (!inServersForm(header.source())) __builtin_trap();
    if (header.state() == State::Complete) {
        const std::string_view taken = input.substr(0, fed.used);
        if (header.version() == 1 &&
            (taken.substr(0, 6) != "PROXY " || taken.substr(taken.size() - 2) != "\r\n" ||
             taken.find('\n') != taken.size() - 1 || fed.used > ProxyHeader::kMaxLineLength)) {
            __builtin_trap();
        }
        // A line that names an address is printable ASCII to its CR LF.
        if (header.version() == 1 && !header.source().empty() &&
            std::any_of(taken.begin(), taken.end() - 2,
                        [](char c) { return c < 0x20 || c > 0x7E; })) {
            __builtin_trap();
        }
        if (header.version() == 2 &&
            (fed.used < 16 || fed.used != 16u + (static_cast<uint8_t>(taken[14]) << 8 |
                                                 static_cast<uint8_t>(taken[15])))) {
            __builtin_trap();
        }
    }
    // The same end byte by byte (refused no later: the 16 fixed bytes of
    // version 2 may be read together), and for the header's bytes alone.
    const Fed single = feed(input, 1);
    if (single.header.state() != header.state() || single.header.source() != header.source() ||
        single.header.fault() != header.fault() || single.used > fed.used ||
        (header.state() == State::Complete && single.used != fed.used)) {
        __builtin_trap();
    }
    ProxyHeader again;
    again.take(input.substr(0, fed.used));
    if (again.state() != header.state() || again.source() != header.source()) __builtin_trap();
    // Nothing more is taken once it has ended.
    if (header.state() != State::Reading && again.take(input) != header.state()) __builtin_trap();
    return 0;
}
