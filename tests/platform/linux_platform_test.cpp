#include "platform/linux_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "system/linux_clock.h"

#include "console/headless_console.h"

namespace tarnwell {
namespace {

TEST(LinuxPlatform, HandsOutItsPiecesAsOneSet) {
    auto console = std::make_unique<HeadlessConsole>();
    Console* const given = console.get();
    LinuxPlatform owner(std::move(console));
    Platform& platform = owner.platform();
    EXPECT_EQ(&platform.console, given);
    EXPECT_FALSE(platform.console.interactive());
    EXPECT_EQ(platform.console.readKey(), "") << "no key ever arrives headless";
    LineSpec standardIo;
    standardIo.portName = "STDIO";
    EXPECT_EQ(platform.lines.deviceName(standardIo), "STDIO");
    EXPECT_EQ(platform.clock.timeText().size(), 8u);   // hh:mm:ss
    EXPECT_EQ(platform.clock.dateText().size(), 10u);  // mm-dd-yyyy
    EXPECT_EQ(platform.clock.dateText()[2], '-');
    EXPECT_EQ(platform.clock.timeText()[5], ':');
}

// The text is kept while the second lasts: it must still be the text of the
// moment it is asked for, also after the second has changed. The moment is
// the precise real-time clock's (time() lags it by a tick at the turn of a
// second), the one untilNextSecond counts to.
TEST(LinuxClock, TheTimeOfDayIsTheCurrentSecondsText) {
    const auto fresh = [] {
        timespec precise{};
        ::clock_gettime(CLOCK_REALTIME, &precise);
        const std::time_t now = precise.tv_sec;
        std::tm parts{};
        ::localtime_r(&now, &parts);
        char text[16];
        return std::string(text, std::strftime(text, sizeof text, "%H:%M:%S", &parts));
    };
    LinuxClock clock;
    std::string firstSecond;
    bool nextSecond = false;  // agreed in a second after the first one too
    for (int round = 0; round < 20 && !nextSecond; ++round) {
        const std::string before = fresh();
        const std::string told = clock.timeText();
        if (fresh() == before) {  // the second did not change meanwhile
            EXPECT_EQ(told, before);
            if (firstSecond.empty()) firstSecond = told;
            nextSecond = told != firstSecond;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 == 0 ? 1 : 400));
    }
    EXPECT_TRUE(nextSecond);
}

// A wait of untilNextSecond ends in the next second of timeText: the door's
// idle log-off comes in the second that passes the deadline.
TEST(LinuxClock, AWaitUntilTheNextSecondEndsInIt) {
    LinuxClock clock;
    for (int round = 0; round < 3; ++round) {
        const std::string before = clock.timeText();
        const std::chrono::milliseconds left = clock.untilNextSecond();
        EXPECT_GT(left.count(), 0);
        EXPECT_LE(left.count(), 1000);
        if (clock.timeText() != before) continue;  // the second turned meanwhile
        std::this_thread::sleep_for(left);
        EXPECT_NE(clock.timeText(), before);
    }
}

}  // namespace
}  // namespace tarnwell
