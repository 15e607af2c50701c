#include "platform/linux_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/stop_signals.h"

namespace tarnwell {

namespace {

constexpr double kTicksPerSecond = 18.2;  // the PC timer: 1193182 Hz / 65536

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
    // In slices, so that a stop signal ends the pause within a slice.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(ticks / kTicksPerSecond));
    constexpr auto kSlice = std::chrono::milliseconds(20);
    for (auto now = std::chrono::steady_clock::now(); now < end && !stopSignalled();
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, kSlice));
    }
}

std::chrono::milliseconds LinuxClock::untilNextSecond() {
    constexpr long kNanosecondsPerMillisecond = 1000000;
    const long left = 1000000000L - realTime().tv_nsec;
    return std::chrono::milliseconds((left + kNanosecondsPerMillisecond - 1) /
                                     kNanosecondsPerMillisecond);
}

}  // namespace tarnwell
