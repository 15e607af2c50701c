#include "platform/linux_waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

#include "platform/stop_signals.h"

namespace tarnwell {

namespace {

// How long a carrier that only a modem line shows may go unread.
constexpr std::chrono::milliseconds kModemLineCheck{1000};
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

Waiter::Woken LinuxWaiter::wait(const WakeSource& line, LineEvents events,
                                std::chrono::milliseconds limit) {
    pollfd watch[3];
    nfds_t count = 0;
    if (line.descriptor >= 0) {
        // A socket's other end closing shows as POLLRDHUP; a pipe's or a
        // terminal's as POLLHUP, which poll always reports.
        const short wanted = events == LineEvents::InputOrHangUp ? POLLIN | POLLRDHUP : POLLRDHUP;
        watch[count++] = {line.descriptor, wanted, 0};
    }
    const WakeSource keyboard = keyboardGone_ ? WakeSource{} : console_.keyboardSource();
    const nfds_t keyboardAt = count;
    if (keyboard.descriptor >= 0) watch[count++] = {keyboard.descriptor, POLLIN, 0};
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
