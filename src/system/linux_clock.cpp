#include "system/linux_clock.h"

#include <poll.h>

#include <chrono>
#include <ctime>

#include "system/stop_signals.h"

namespace tarnwell {

namespace {

// The time that timeText shows and untilNextSecond counts to, from one
// clock: time() may lag the precise clock by a tick at the turn of a second.
timespec realTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::string localTimeText(const char* format, std::time_t now) {
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

}  // namespace

std::string LinuxClock::timeText() {
    // Asked after every print: the text is made again only when the second
    // has changed.
    const std::time_t now = realTime().tv_sec;
    if (timeTextMade_ && now == timeTextSecond_) return timeText_;
    timeText_ = localTimeText("%H:%M:%S", now);
    timeTextSecond_ = now;
    timeTextMade_ = true;
    return timeText_;
}

std::string LinuxClock::dateText() {
    return localTimeText("%m-%d-%Y", realTime().tv_sec);
}

void LinuxClock::pauseTicks(long ticks) {
    if (ticks <= 0) return;
    // Asleep in poll on the stop signals' pipe, so that a stop ends the pause
    // at once; any other signal only wakes it to sleep on for what is left
    // (its byte taken from the pipe, which would else wake every poll; the
    // note stays for the door to look at).
    const auto end = std::chrono::steady_clock::now() + tickTime(ticks);
    for (auto now = std::chrono::steady_clock::now(); now < end && !stopSignalled();
         now = std::chrono::steady_clock::now()) {
        pollfd signals{signalWakeDescriptor(), POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        if (::poll(&signals, signals.fd >= 0 ? 1 : 0, static_cast<int>(left.count())) > 0) {
            takeSignalWakeups();
        }
    }
}

std::chrono::milliseconds LinuxClock::untilNextSecond() {
    constexpr long kNanosecondsPerMillisecond = 1000000;
    const long left = 1000000000L - realTime().tv_nsec;
    return std::chrono::milliseconds((left + kNanosecondsPerMillisecond - 1) /
                                     kNanosecondsPerMillisecond);
}

}  // namespace tarnwell
