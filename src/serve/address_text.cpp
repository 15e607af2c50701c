/*
 * Formats an address and port as text, giving an empty string when inet_ntop fails. The port is
 * printed as passed, so it must already be in host byte order.
 */
#include "serve/address_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>

namespace tarnwell {

std::string ipv4AddressText(const uint8_t address[4], uint16_t port) {
    char text[INET_ADDRSTRLEN] = "";
    if (::inet_ntop(AF_INET, address, text, sizeof text) == nullptr) return {};
    return std::string(text) + ":" + std::to_string(port);
}

std::string ipv6AddressText(const uint8_t address[16], uint16_t port) {
    static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Twelve matching prefix bytes mean the last four are an IPv4 address, hence address + 12.
    if (std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), address)) {
        return ipv4AddressText(address + 12, port);
    }
    char text[INET6_ADDRSTRLEN] = "";
    if (::inet_ntop(AF_INET6, address, text, sizeof text) == nullptr) return {};
    return "[" + std::string(text) + "]:" + std::to_string(port);
}

}  // namespace tarnwell
