/*
 * Drives one serial device as the caller's line and answers UART register access by port address.
 * open reads the port and line format from the device text, and port_ is set only after the device
 * has taken that format; close puts it back to 0. Register reads and writes pass through
 * portOfRegister, then use the open device if the port is its own, or else a probe opened for that
 * one access.
 */
#include "platform/posix_com_channel.h"

#include <cerrno>
#include <cstring>

#include "common/run_time_error.h"

namespace tarnwell {

namespace {

constexpr uint16_t kModemControlOffset = 4;
constexpr uint16_t kModemStatusOffset = 6;

}  // namespace

void PosixComChannel::open(std::string_view deviceText) {
    close();
    const ComDeviceText text = parseComDeviceText(deviceText);
    const std::string path = comDevicePath(text.port);
    if (const int error = device_.open(path, SerialDevice::OpenMode::Line); error != 0) {
        // A file that is not a terminal is no serial port; EIO on a device
        // is the device's failure, not a disk's.
        const ErrorCode code = error == ENOTTY ? ErrorCode::DeviceUnavailable
                               : error == EIO  ? ErrorCode::DeviceIoError
                                               : errorCodeFromErrno(error);
        throw RunTimeError(code, path + ": " + std::strerror(error));
    }
    // The device is closed again before the throw, so a refused format leaves the channel closed
    // rather than half set up.
    if (!device_.applySettings(text.settings)) {
        device_.close();
        throw RunTimeError(ErrorCode::IllegalFunctionCall, path + ": line format refused");
    }
    port_ = text.port;
}

void PosixComChannel::write(std::string_view bytes) {
    if (!device_.isOpen()) throw RunTimeError(ErrorCode::BadFileNumber, "COM channel not open");
    const SerialDevice::WriteResult result = device_.write(bytes, kWriteLimit);
    switch (result.end) {
        case SerialDevice::WriteEnd::Done:
        // A hang-up during the write returns as a finished write does; only a timeout or a device
        // failure throws.
        case SerialDevice::WriteEnd::HungUp:
            return;
        case SerialDevice::WriteEnd::TimedOut:
            throw RunTimeError(ErrorCode::DeviceTimeout);
        case SerialDevice::WriteEnd::Failed:
            throw RunTimeError(ErrorCode::DeviceIoError, std::strerror(result.error));
    }
}

void PosixComChannel::close() {
    if (device_.isOpen()) device_.setModemControl(kControlDtr);
    device_.close();
    port_ = 0;
}

int PosixComChannel::portOfRegister(uint16_t address) const {
    // The low three bits pick the register: 0x3FC splits into base 0x3F8 and offset 4, the modem
    // control of port 1.
    const uint16_t base = address & ~uint16_t{7};
    const uint16_t offset = address & 7;
    if (offset != kModemControlOffset && offset != kModemStatusOffset) return 0;
    if (base == 0x3F8) return 1;
    // The second register block stands for whichever port other than 1 is open: with port 3 open,
    // 0x2FE answers for port 3; with port 1 or none open, it answers for port 2.
    if (base == 0x2F8) return (device_.isOpen() && port_ != 1) ? port_ : 2;
    return 0;
}

uint8_t PosixComChannel::readPort(uint16_t address) {
    const int port = portOfRegister(address);
    // An address outside the served registers reads as 0xFF, while a port whose device cannot be
    // opened reads as 0, with no status bits set.
    if (port == 0) return 0xFF;
    const bool status = (address & 7) == kModemStatusOffset;
    if (device_.isOpen() && port == port_) {
        return status ? device_.modemStatus() : device_.modemControl();
    }
    // Opening a pty slave for a moment and closing it again is seen by the
    // master as a hang-up when no one else holds the slave open.
    SerialDevice probe;
    if (probe.open(comDevicePath(port), SerialDevice::OpenMode::Probe) != 0) return 0;
    return status ? probe.modemStatus() : probe.modemControl();
}

void PosixComChannel::writePort(uint16_t address, uint8_t value) {
    const int port = portOfRegister(address);
    if (port == 0 || (address & 7) != kModemControlOffset) return;
    if (device_.isOpen() && port == port_) {
        device_.setModemControl(value);
        return;
    }
    SerialDevice probe;
    if (probe.open(comDevicePath(port), SerialDevice::OpenMode::Probe) != 0) return;
    probe.setModemControl(value);
}

}  // namespace tarnwell
