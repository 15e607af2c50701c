#include "line/serial_uart_ports.h"

#include "line/serial_device.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

constexpr uint16_t kModemControlOffset = 4;
constexpr uint16_t kModemStatusOffset = 6;

// The COM port of a modem register, or 0 for an address that is none.
int portOfRegister(uint16_t address) {
    const uint16_t base = address & ~uint16_t{7};
    const uint16_t offset = address & 7;
    if (offset != kModemControlOffset && offset != kModemStatusOffset) return 0;
    if (base == 0x3F8) return 1;
    if (base == 0x2F8) return 2;
    return 0;
}

}  // namespace

uint8_t SerialUartPorts::readPort(uint16_t address) {
    const int port = portOfRegister(address);
    if (port == 0) return 0xFF;
    // Opening a pty slave for a moment and closing it again is seen by the
    // master as a hang-up when no one else holds the slave open.
    SerialDevice probe;
    if (probe.open(comDevicePath(port), SerialDevice::OpenMode::Probe) != 0) return 0;
    if ((address & 7) != kModemStatusOffset) return probe.modemControl();
    const uint8_t status = probe.modemStatus();
    // A stop signal ends a serial visit as a lost carrier does.
    return stopSignalled() ? status & ~kModemStatusCarrier : status;
}

void SerialUartPorts::writePort(uint16_t address, uint8_t value) {
    const int port = portOfRegister(address);
    if (port == 0 || (address & 7) != kModemControlOffset) return;
    SerialDevice probe;
    if (probe.open(comDevicePath(port), SerialDevice::OpenMode::Probe) != 0) return;
    probe.setModemControl(value);
}

}  // namespace tarnwell
