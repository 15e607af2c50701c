// How tarnwell-serve writes a caller's internet address in its lines: the
// same form for the connection's own peer and for the address a load
// balancer names in its PROXY protocol header.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwell {

// "192.0.2.7:51234" of the four bytes of an IPv4 address (network order).
std::string ipv4AddressText(const uint8_t address[4], uint16_t port);

// "[2001:db8::7]:51234" of the sixteen bytes of an IPv6 address (network
// order); an IPv4 address mapped into IPv6 (::ffff:192.0.2.7) as IPv4.
std::string ipv6AddressText(const uint8_t address[16], uint16_t port);

}  // namespace tarnwell
