#include "platform/linux_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/stop_signals.h"

namespace tarnwell {

namespace {

constexpr double kTicksPerSecond = 18.2;  // the PC timer: 1193182 Hz / 65536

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
    const std::time_t now = std::time(nullptr);
    if (timeTextMade_ && now == timeTextSecond_) return timeText_;
    timeText_ = localTimeText("%H:%M:%S", now);
    timeTextSecond_ = now;
    timeTextMade_ = true;
    return timeText_;
}

std::string LinuxClock::dateText() {
    return localTimeText("%m-%d-%Y", std::time(nullptr));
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

void LinuxClock::idle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace tarnwell
