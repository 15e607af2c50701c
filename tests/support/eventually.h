// Bytes cross a pty or a socket through the kernel's buffers a moment later:
// a test waits (boundedly, about five seconds) until what it expects holds
// instead of assuming it already does.
#pragma once

#include <poll.h>

#include <functional>

namespace tarnwell::testing {

inline bool eventually(const std::function<bool()>& ready) {
    for (int round = 0; round < 5000; ++round) {
        if (ready()) return true;
        ::poll(nullptr, 0, 1);
    }
    return ready();
}

}  // namespace tarnwell::testing
