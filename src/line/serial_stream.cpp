#include "line/serial_stream.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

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
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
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

SerialStream::SerialStream(std::string_view deviceText) {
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
}

bool SerialStream::carrier() {
    // A stop signal ends a serial visit as a lost carrier does.
    return device_.isOpen() && device_.carrier() && !stopSignalled();
}

void SerialStream::write(std::string_view bytes) {
    if (!device_.isOpen()) return;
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

void SerialStream::close() {
    if (device_.isOpen()) device_.setModemControl(kModemControlDtr);
    device_.close();
}

}  // namespace tarnwell
