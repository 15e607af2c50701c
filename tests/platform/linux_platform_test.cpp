#include "platform/linux_platform.h"

#include <gtest/gtest.h>

#include "platform/headless_console.h"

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
    EXPECT_FALSE(platform.com.isOpen());
    EXPECT_EQ(platform.clock.timeText().size(), 8u);   // hh:mm:ss
    EXPECT_EQ(platform.clock.dateText().size(), 10u);  // mm-dd-yyyy
    EXPECT_EQ(platform.clock.dateText()[2], '-');
    EXPECT_EQ(platform.clock.timeText()[5], ':');
}

}  // namespace
}  // namespace tarnwell
