#include "line/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/run_time_error.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

// A pty or pipe write on a blocking descriptor (standard output that could
// not be opened again without blocking) is kept short, so that a descriptor
// that poll called writable takes it at once.
constexpr size_t kStreamChunk = 512;
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

}  // namespace

StreamLine::StreamLine(int inFd, int outFd, Kind kind)
    : inFd_(inFd), outFd_(outFd), kind_(kind) {
    if (kind_ == Kind::StandardIo) {
        // A descriptor of our own on the same terminal or pipe, not blocking:
        // the board's descriptor keeps its mode, and a full stream makes the
        // write wait in poll, within the limit, instead of in write().
        const std::string own = "/proc/self/fd/" + std::to_string(outFd_);
        ownOutFd_ = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (ownOutFd_ >= 0) outFd_ = ownOutFd_;
    }
    termios modes{};
    if (::isatty(inFd_) && ::tcgetattr(inFd_, &modes) == 0) {
        savedModes_ = modes;
        ::cfmakeraw(&modes);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        ::tcsetattr(inFd_, TCSANOW, &modes);
    }
}

void StreamLine::close() {
    if (!open_) return;
    open_ = false;
    if (savedModes_) ::tcsetattr(inFd_, TCSANOW, &*savedModes_);
    if (ownOutFd_ >= 0) ::close(ownOutFd_);
    ownOutFd_ = -1;
}

bool StreamLine::carrier() {
    if (!open_ || hungUp_) return false;
    if (stopSignalled()) return false;
    // The checks after each print of a screen come microseconds apart: an
    // answer younger than kCarrierAnswerAge stands for them (a hang-up is seen
    // at most that much later); stop signals and a hang-up noticed by a read
    // or a write count at once.
    const auto now = std::chrono::steady_clock::now();
    if (carrierAnswered_ && now - carrierAnsweredAt_ < kCarrierAnswerAge) return true;
    pollfd watch{inFd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&watch, 1, 0) > 0 && (watch.revents & kGone)) hungUp_ = true;
    carrierAnswered_ = !hungUp_;
    carrierAnsweredAt_ = now;
    return !hungUp_;
}

void StreamLine::fill() {
    if (!open_ || hungUp_) return;
    if (inputStart_ >= input_.size()) {
        input_.clear();
        inputStart_ = 0;
    }
    // A socket is read without waiting (nothing there: EAGAIN); a terminal
    // or pipe may block, so it is asked first.
    if (kind_ != Kind::Socket) {
        pollfd watch{inFd_, POLLIN, 0};
        if (::poll(&watch, 1, 0) <= 0) return;
        if (!(watch.revents & POLLIN)) {
            if (watch.revents & kGone) hungUp_ = true;
            return;
        }
    }
    char buffer[4096];
    const ssize_t got = kind_ == Kind::Socket ? ::recv(inFd_, buffer, sizeof buffer, MSG_DONTWAIT)
                                              : ::read(inFd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
        hungUp_ = true;  // end of file, or a read error (EIO once a pty's other end is gone)
        return;
    }
    input_.append(buffer, static_cast<size_t>(got));
}

WakeSource StreamLine::wakeSource() const {
    if (!open_) return {};
    return {inFd_, false};
}

bool StreamLine::hasInput() {
    if (inputStart_ < input_.size()) return true;
    fill();
    return inputStart_ < input_.size();
}

uint8_t StreamLine::readByte() {
    if (!hasInput()) return 0;
    return static_cast<uint8_t>(input_[inputStart_++]);
}

void StreamLine::write(std::string_view bytes) {
    writeWire(bytes);
}

ssize_t StreamLine::put(const char* bytes, size_t count) {
    if (kind_ == Kind::Socket) return ::send(outFd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (ownOutFd_ >= 0) return ::write(outFd_, bytes, count);  // takes what fits
    return ::write(outFd_, bytes, std::min(count, kStreamChunk));
}

void StreamLine::writeWire(std::string_view wire) {
    const auto deadline = std::chrono::steady_clock::now() + kWriteLimit;
    // A descriptor that does not block takes the bytes at once while there is
    // room: the wait for room comes only when it says it is full. A blocking
    // one is asked first, so that the write cannot block.
    bool wait = kind_ != Kind::Socket && ownOutFd_ < 0;
    size_t written = 0;
    while (written < wire.size()) {
        if (!open_ || hungUp_ || stopSignalled()) return;
        if (wait) {
            pollfd watch{outFd_, POLLOUT, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw RunTimeError(ErrorCode::DeviceTimeout);
            // A slice of at most 100 ms, so that a stop signal is seen promptly.
            const int ready =
                ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
            if (ready <= 0) continue;
            if (!(watch.revents & POLLOUT)) {
                if (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
                continue;
            }
        }
        const ssize_t sent = put(wire.data() + written, wire.size() - written);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            wait = kind_ != Kind::Socket && ownOutFd_ < 0;
        } else if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            hungUp_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
        } else {
            wait = true;  // full (or nothing taken): wait for room
        }
    }
}

}  // namespace tarnwell
