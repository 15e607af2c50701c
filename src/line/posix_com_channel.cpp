#include "line/posix_com_channel.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/run_time_error.h"

namespace tarnwell {

namespace {

constexpr uint16_t kModemControlOffset = 4;
constexpr uint16_t kModemStatusOffset = 6;

// The name of group `group`, or its number when it has none.
std::string groupName(gid_t group) {
    if (const struct group* entry = ::getgrgid(group)) return entry->gr_name;
    return std::to_string(group);
}

// Whether this process is in group `group` (its own or a supplementary one).
bool inGroup(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Why the device of the caller's line could not be opened, for the sysop:
// the system's reason, and the group that may use the device when the
// door's user is not in it (dialout, as a rule).
std::string deviceOpenFailure(const std::string& path, int error) {
    const std::string device = "the COM device " + path;
    if (error == ENOTTY) return device + " is not a terminal (no serial device)";
    std::string cause = device + " could not be opened: " + std::strerror(error);
    struct stat info;
    if ((error == EACCES || error == EPERM) && ::stat(path.c_str(), &info) == 0 &&
        (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && !inGroup(info.st_gid)) {
        cause += "; the door's user is not in the group " + groupName(info.st_gid) +
                 ", which may use it";
    }
    return cause;
}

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
        throw RunTimeError(code, path, deviceOpenFailure(path, error));
    }
    if (!device_.applySettings(text.settings)) {
        device_.close();
        throw RunTimeError(ErrorCode::IllegalFunctionCall, path,
                           "the COM device " + path + " refused the line format");
    }
    port_ = text.port;
}

void PosixComChannel::write(std::string_view bytes) {
    if (!device_.isOpen()) throw RunTimeError(ErrorCode::BadFileNumber, "COM channel not open");
    const SerialDevice::WriteResult result = device_.write(bytes, kWriteLimit);
    switch (result.end) {
        case SerialDevice::WriteEnd::Done:
        case SerialDevice::WriteEnd::HungUp:
            return;
        case SerialDevice::WriteEnd::TimedOut:
            throw RunTimeError(ErrorCode::DeviceTimeout);
        case SerialDevice::WriteEnd::Failed:
            throw RunTimeError(ErrorCode::DeviceIoError, std::strerror(result.error));
    }
}

void PosixComChannel::close() {
    if (device_.isOpen()) device_.setModemControl(kModemControlDtr);
    device_.close();
    port_ = 0;
}

int PosixComChannel::portOfRegister(uint16_t address) const {
    const uint16_t base = address & ~uint16_t{7};
    const uint16_t offset = address & 7;
    if (offset != kModemControlOffset && offset != kModemStatusOffset) return 0;
    if (base == 0x3F8) return 1;
    if (base == 0x2F8) return (device_.isOpen() && port_ != 1) ? port_ : 2;
    return 0;
}

uint8_t PosixComChannel::readPort(uint16_t address) {
    const int port = portOfRegister(address);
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
