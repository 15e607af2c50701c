/*
 * Runs one serial device through a nonblocking descriptor, with waits done by poll in short
 * slices. Reads go through input_, which fillInput loads and readByte consumes by moving
 * inputStart_. Whether the device answers TIOCMGET is found once at open and steers the rest: real
 * modem lines are read and set by ioctl, while a pseudo-terminal gets a remembered control
 * register and carrier derived from its other end. A hang-up noticed by any of the calls is kept
 * in hungUp_ until the next successful open, and stops further reading and writing.
 */
#include "line/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "line/exact_speed.h"
#include "line/termios_line.h"
#include "system/stop_signals.h"

namespace tarnwell {

std::string comDevicePath(int portNumber) {
    const std::string variable = "TARNWELL_COM" + std::to_string(portNumber);
    const char* named = std::getenv(variable.c_str());
    // A variable set to empty text counts as unset.
    if (named != nullptr && *named != '\0') return named;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

int SerialDevice::open(const std::string& path, OpenMode mode) {
    close();
    // O_NONBLOCK keeps the open from waiting for carrier and makes later reads and writes return
    // EAGAIN instead of blocking. O_NOCTTY keeps the device from becoming the process's
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    termios modes{};
    // Also the test for a terminal: a plain file fails here with ENOTTY, which
    // PosixComChannel::open reports in its own way.
    if (::tcgetattr(fd, &modes) != 0) {
        // Saved first because close may overwrite errno. fd_ is still -1 at this point, so a
        // failed open leaves the object closed.
        const int error = errno;
        ::close(fd);
        return error;
    }
    // A probe keeps the device's input and output modes and, apart from HUPCL, its control flags,
    // so a moment's look does not disturb a line in use elsewhere.
    if (mode == OpenMode::Line) {
        ::cfmakeraw(&modes);
        modes.c_cflag |= CLOCAL | CREAD;  // never wait for carrier
        modes.c_cflag &= ~CRTSCTS;        // nor for CTS
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
    }
    modes.c_cflag &= ~HUPCL;  // closing must leave DTR raised
    if (::tcsetattr(fd, TCSANOW, &modes) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    hungUp_ = false;
    input_.clear();
    inputStart_ = 0;
    int lines = 0;
    // A pseudo-terminal has no modem lines and fails this ioctl.
    hasModemLines_ = ::ioctl(fd_, TIOCMGET, &lines) == 0;
    // The starting value of the remembered register; it supplies the bits the ioctls do not
    // report, such as OUT2.
    shadowControl_ = kModemControlDtr | kModemControlRts | kModemControlOut2;
    if (mode == OpenMode::Line && hasModemLines_) {
        int raise = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIS, &raise);
    }
    return 0;
}

void SerialDevice::close() {
    // Closing twice is harmless. Input not yet read is thrown away.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    input_.clear();
    inputStart_ = 0;
}

bool SerialDevice::applySettings(const LineSettings& settings) {
    if (fd_ < 0 || settings.speed <= 0) return false;
    termios modes{};
    if (::tcgetattr(fd_, &modes) != 0) return false;
    const bool namedSpeed = setLineFormat(modes, settings);
    // Without a named speed the frame format is set on its own and the rate follows through
    // setExactSpeed, after tcsetattr has put the rest in place. A pseudo-terminal skips that last
    // step and reports success, having no bit rate on a wire.
    if (!namedSpeed) setFrameFormat(modes, settings);
    if (::tcsetattr(fd_, TCSANOW, &modes) != 0) return false;
    if (namedSpeed || !hasModemLines_) return true;
    return setExactSpeed(fd_, settings.speed);
}

void SerialDevice::setBreak(bool on) {
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

bool SerialDevice::setFlowControl(bool ctsRts, bool xonXoffOut, bool xonXoffIn) {
    if (fd_ < 0) return false;
    termios modes{};
    if (::tcgetattr(fd_, &modes) != 0) return false;
    // Each flag is set or cleared explicitly, so a call states the whole flow control and leaves
    // nothing over from an earlier one.
    modes.c_cflag = ctsRts ? (modes.c_cflag | CRTSCTS) : (modes.c_cflag & ~CRTSCTS);
    modes.c_iflag = xonXoffOut ? (modes.c_iflag | IXON) : (modes.c_iflag & ~IXON);
    modes.c_iflag = xonXoffIn ? (modes.c_iflag | IXOFF) : (modes.c_iflag & ~IXOFF);
    return ::tcsetattr(fd_, TCSANOW, &modes) == 0;
}

bool SerialDevice::otherEndOpen() {
    if (hungUp_) return false;
    // A timeout of 0 only looks. POLLHUP and POLLERR are reported without being asked for, so
    // POLLIN alone is enough here.
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        noteHangUp();
        return false;
    }
    return true;
}

uint8_t SerialDevice::modemStatus() {
    if (fd_ < 0) return 0;
    if (!hasModemLines_) {
        // A null-modem view of the other end: while it is open, it holds
        // carrier, CTS and DSR up.
        return otherEndOpen() ? (kModemStatusCarrier | kModemStatusDsr | kModemStatusCts) : 0;
    }
    int lines = 0;
    // A device that no longer answers reads as having no carrier.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
    uint8_t status = 0;
    if (lines & TIOCM_CAR) status |= kModemStatusCarrier;
    if (lines & TIOCM_RNG) status |= kModemStatusRing;
    if (lines & TIOCM_DSR) status |= kModemStatusDsr;
    if (lines & TIOCM_CTS) status |= kModemStatusCts;
    return status;
}

uint8_t SerialDevice::modemControl() {
    if (fd_ < 0) return 0;
    if (!hasModemLines_) return shadowControl_;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return shadowControl_;
    // DTR and RTS come from the live lines, the other bits from the last value written.
    uint8_t control = shadowControl_ & ~(kModemControlDtr | kModemControlRts);
    if (lines & TIOCM_DTR) control |= kModemControlDtr;
    if (lines & TIOCM_RTS) control |= kModemControlRts;
    return control;
}

void SerialDevice::setModemControl(uint8_t value) {
    if (fd_ < 0) return;
    // Remembered before the test below, so that a pseudo-terminal reads back what was written.
    shadowControl_ = value;
    if (!hasModemLines_) return;
    // TIOCMBIS can only raise lines and TIOCMBIC only lower them, so the two bits are sorted into
    // two masks. With DTR set and RTS clear, raise holds DTR and lower holds RTS.
    int raise = 0, lower = 0;
    ((value & kModemControlDtr) ? raise : lower) |= TIOCM_DTR;
    ((value & kModemControlRts) ? raise : lower) |= TIOCM_RTS;
    if (raise != 0) ::ioctl(fd_, TIOCMBIS, &raise);
    if (lower != 0) ::ioctl(fd_, TIOCMBIC, &lower);
}

void SerialDevice::fillInput() {
    if (fd_ < 0 || hungUp_) return;
    // The buffer is emptied only once it has been read to its end; otherwise new bytes are
    // appended and inputStart_ stays valid.
    if (inputStart_ >= input_.size()) {
        input_.clear();
        inputStart_ = 0;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            input_.append(buffer, static_cast<size_t>(got));
            // A short read is taken to mean that nothing more is waiting, which saves a read that
            // would return EAGAIN. A full buffer is followed by another read.
            if (static_cast<size_t>(got) < sizeof buffer) return;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // A pty slave reads EIO (a tty without CLOCAL reads end of file)
        // once the other end has gone.
        if (got == 0 || (errno == EIO && !hasModemLines_)) noteHangUp();
        return;  // EAGAIN: nothing waiting; other errors count as no input
    }
}

bool SerialDevice::hasInput() {
    // The buffer comes first, so bytes received before a hang-up can still be read after it.
    if (inputStart_ < input_.size()) return true;
    fillInput();
    return inputStart_ < input_.size();
}

int SerialDevice::peekByte() {
    if (!hasInput()) return -1;
    // The cast keeps byte 0xFF at 255 instead of -1, which means no input.
    return static_cast<uint8_t>(input_[inputStart_]);
}

uint8_t SerialDevice::readByte() {
    // The 0 returned without input looks like a received zero byte, so callers check hasInput or
    // waitForInput first.
    if (!hasInput()) return 0;
    return static_cast<uint8_t>(input_[inputStart_++]);
}

bool SerialDevice::waitForInput(std::chrono::milliseconds limit) {
    // The steady clock keeps the limit true when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!hasInput()) {
        if (fd_ < 0 || hungUp_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Input is checked before the time, so a limit of 0 still finds bytes already waiting.
        if (left.count() <= 0) return false;
        pollfd watch{fd_, POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return true;
}

SerialDevice::WriteResult SerialDevice::write(std::string_view bytes,
                                              std::chrono::milliseconds limit) {
    WriteResult result;
    if (fd_ < 0) {
        result.end = WriteEnd::Failed;
        result.error = EBADF;
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (result.written < bytes.size()) {
        // Checked before each attempt, and the waits below last at most 100 ms, so a stop signal
        // ends even a write to a full device soon. It is reported as HungUp, which
        // PosixComChannel::write accepts without an error; written still tells how much went out.
        if (hungUp_ || stopSignalled()) {
            result.end = WriteEnd::HungUp;
            return result;
        }
        const ssize_t put =
            ::write(fd_, bytes.data() + result.written, bytes.size() - result.written);
        if (put > 0) {
            result.written += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EIO && !hasModemLines_) {
            noteHangUp();
            // Goes back to the check at the top of the loop, which ends the write as HungUp.
            continue;
        }
        // EAGAIN and a write of 0 bytes pass on to the wait below; other errors end the write,
        // with the count so far kept.
        if (put < 0 && errno != EAGAIN) {
            result.end = WriteEnd::Failed;
            result.error = errno;
            return result;
        }
        // The device is full: wait until it drains, within the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The limit covers the whole call and is not restarted by progress, but it is tested only
        // when the device takes nothing.
        if (left.count() <= 0) {
            result.end = WriteEnd::TimedOut;
            return result;
        }
        pollfd watch{fd_, POLLOUT, 0};
        // The slice is the smaller of the time left and 100 ms: with 10000 ms left it is 100, with
        // 40 left it is 40.
        if (::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 100))) > 0 &&
            (watch.revents & POLLHUP) && !hasModemLines_) {
            noteHangUp();
        }
    }
    return result;
}

bool SerialDevice::canWrite() {
    if (fd_ < 0 || hungUp_) return false;
    pollfd watch{fd_, POLLOUT, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLOUT);
}

bool SerialDevice::outputDrained() {
    if (fd_ < 0) return true;
    int waiting = 0;
    // A device that cannot tell its queue length counts as drained, as a closed one does, so a
    // caller waiting for all sent is not held up for ever.
    return ::ioctl(fd_, TIOCOUTQ, &waiting) != 0 || waiting == 0;
}

}  // namespace tarnwell
