// The bits of the UART's modem registers, as the door and the serial device
// read and write them: the modem-status register (base + 6) and the
// modem-control register (base + 4).
#pragma once

#include <cstdint>

namespace tarnwell {

constexpr uint8_t kModemStatusCts = 0x10;
constexpr uint8_t kModemStatusDsr = 0x20;
constexpr uint8_t kModemStatusRing = 0x40;
constexpr uint8_t kModemStatusCarrier = 0x80;  // bit 7: carrier detect

constexpr uint8_t kModemControlDtr = 0x01;  // bit 0: data terminal ready
constexpr uint8_t kModemControlRts = 0x02;
constexpr uint8_t kModemControlOut2 = 0x08;

}  // namespace tarnwell
