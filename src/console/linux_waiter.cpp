#include "console/linux_waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

#include "system/stop_signals.h"

namespace tarnwell {

namespace {

// How long a carrier that only a modem line shows may go unread.
constexpr std::chrono::milliseconds kModemLineCheck{1000};
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

Waiter::Woken LinuxWaiter::wait(const WakeSource& line, LineEvents events,
                                std::chrono::milliseconds limit) {
    // A socket's other end closing shows as POLLRDHUP; a pipe's or a
    // terminal's as POLLHUP, which poll always reports.
    const short wanted = events == LineEvents::InputOrHangUp ? POLLIN | POLLRDHUP : POLLRDHUP;
    return sleep(line, wanted, true, limit);
}

std::chrono::nanoseconds LinuxWaiter::pause(const WakeSource& line,
                                            std::chrono::nanoseconds length) {
    using std::chrono::nanoseconds;
    if (length <= nanoseconds(0)) return nanoseconds(0);
    const auto slept = std::chrono::duration_cast<nanoseconds>(length * pauseScale_);
    const auto end = std::chrono::steady_clock::now() + slept;
    // Rounded up: a poll that ends by time ends at or after the end.
    sleep(line, POLLRDHUP, false, std::chrono::ceil<std::chrono::milliseconds>(slept));
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= nanoseconds(0)) return nanoseconds(0);
    return std::chrono::duration_cast<nanoseconds>(left / pauseScale_);
}

Waiter::Woken LinuxWaiter::sleep(const WakeSource& line, short lineEvents, bool keyboard,
                                 std::chrono::milliseconds limit) {
    pollfd watch[3];
    nfds_t count = 0;
    if (line.descriptor >= 0) watch[count++] = {line.descriptor, lineEvents, 0};
    const WakeSource keys = keyboard && !keyboardGone_ ? console_.keyboardSource() : WakeSource{};
    const nfds_t keyboardAt = count;
    if (keys.descriptor >= 0) watch[count++] = {keys.descriptor, POLLIN, 0};
    const nfds_t signalsAt = count;
    if (signalWakeDescriptor() >= 0) watch[count++] = {signalWakeDescriptor(), POLLIN, 0};

    auto timeout = std::max(limit, std::chrono::milliseconds(0));
    if (line.carrierOnModemLine) timeout = std::min(timeout, kModemLineCheck);
    ++polls_;
    const int ready =
        ::poll(watch, count, static_cast<int>(std::min<long long>(timeout.count(), INT_MAX)));
    if (ready == 0) return Woken::TimeUp;
    if (ready < 0) return Woken::Event;  // a signal: the door looks at its note
    if (keyboardAt < signalsAt && (watch[keyboardAt].revents & kGone)) keyboardGone_ = true;
    if (signalsAt < count && watch[signalsAt].revents != 0) takeSignalWakeups();
    return Woken::Event;
}

}  // namespace tarnwell
