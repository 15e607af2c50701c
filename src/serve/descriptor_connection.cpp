#include "serve/descriptor_connection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "serve/address_text.h"

namespace tarnwell {

namespace {

// Rounded up, so that a wait never wakes before its deadline and spins on a
// zero timeout through the last part of a millisecond.
int millisecondsUntil(ServeClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ServeClock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

bool isSocketDescriptor(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// Waits for `events` on `fd` until `deadline`: 1 ready, 0 time out, -1 hung up or failed.
int waitFor(int fd, short events, ServeClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) {
            if (ServeClock::now() >= deadline) return 0;
            continue;  // the wait was cut to a minute; go on waiting
        }
        if (entry.revents & events) return 1;
        return -1;  // POLLHUP, POLLERR or POLLNVAL alone
    }
}

}  // namespace

DescriptorConnection::DescriptorConnection(int in, int out)
    : in_(in), out_(out), socket_(isSocketDescriptor(in)), terminal_(::isatty(in) == 1) {}

Connection::Read DescriptorConnection::readSome(ServeClock::time_point deadline, size_t most,
                                                std::string& into) {
    char buffer[512];
    const size_t size = std::min(most, sizeof buffer);
    // A socket is read at once and waited for only when it has nothing: the
    // bytes of an answer come together, and each is read alone.
    for (bool wait = !socket_;; wait = true) {
        if (wait) {
            const int ready = waitFor(in_, POLLIN, deadline);
            if (ready == 0) return Read::Timeout;
            if (ready < 0) return Read::Closed;
        }
        const ssize_t got =
            socket_ ? ::recv(in_, buffer, size, MSG_DONTWAIT) : ::read(in_, buffer, size);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            return Read::Byte;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return Read::Closed;
    }
}

Connection::Read DescriptorConnection::peekByte(ServeClock::time_point deadline, uint8_t& byte) {
    if (!socket_) return Read::Closed;
    for (bool wait = false;; wait = true) {
        if (wait) {
            const int ready = waitFor(in_, POLLIN, deadline);
            if (ready == 0) return Read::Timeout;
            if (ready < 0) return Read::Closed;
        }
        const ssize_t got = ::recv(in_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 1) return Read::Byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return Read::Closed;
    }
}

std::string DescriptorConnection::peerAddress() const {
    if (!socket_) return {};
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(in_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    if (address.ss_family == AF_INET) {
        const auto& peer = reinterpret_cast<const sockaddr_in&>(address);
        return ipv4AddressText(reinterpret_cast<const uint8_t*>(&peer.sin_addr),
                               ntohs(peer.sin_port));
    }
    if (address.ss_family != AF_INET6) return {};
    const auto& peer = reinterpret_cast<const sockaddr_in6&>(address);
    return ipv6AddressText(peer.sin6_addr.s6_addr, ntohs(peer.sin6_port));
}

bool DescriptorConnection::write(std::string_view bytes) {
    const auto deadline = ServeClock::now() + kWriteLimit;
    // A socket is written at once and waited for only when it is full.
    for (bool wait = !socket_; !bytes.empty();) {
        if (wait && waitFor(out_, POLLOUT, deadline) != 1) return false;
        const ssize_t put =
            socket_ ? ::send(out_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                    : ::write(out_, bytes.data(), bytes.size());
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
            wait = true;
            continue;
        }
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(put));
        wait = !socket_;
    }
    return true;
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
    termios modes{};
    if (::tcgetattr(fd_, &modes) != 0) return;
    saved_ = modes;
    ::cfmakeraw(&modes);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &modes);
}

RawTerminal::~RawTerminal() {
    if (saved_) ::tcsetattr(fd_, TCSADRAIN, &*saved_);
}

}  // namespace tarnwell
