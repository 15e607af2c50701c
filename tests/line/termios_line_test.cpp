/*
 * Checks how line settings become termios mode bits, on structures in memory with no device
 * opened. The tests cover the whole format, the frame alone, and the mapping between numeric
 * speeds and termios constants. Starting values are chosen so that bits left over from earlier
 * modes would show up as failures.
 */
#include "line/termios_line.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(TermiosLine, LineFormatSetsTheControlBits) {
    const struct {
        LineSettings settings;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity;  // PARENB and PARODD as set
        tcflag_t stop;
    } cases[] = {
        {{2400, 'N', 8, 1}, B2400, CS8, 0, 0},
        {{1200, 'E', 7, 1}, B1200, CS7, PARENB, 0},
        {{9600, 'O', 7, 2}, B9600, CS7, PARENB | PARODD, CSTOPB},
        {{38400, 'N', 8, 1}, B38400, CS8, 0, 0},
        {{57600, 'N', 6, 1}, B57600, CS6, 0, 0},
        {{115200, 'E', 5, 2}, B115200, CS5, PARENB, CSTOPB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.speed);
        termios modes{};
        // Every bit the format may have to clear starts set, so merely OR-ing new bits in would
        // fail: 2400,N,8,1 must lose PARENB, PARODD and CSTOPB.
        modes.c_cflag = HUPCL | CS8 | PARENB | PARODD | CSTOPB | CRTSCTS;
        ASSERT_TRUE(setLineFormat(modes, c.settings));
        EXPECT_EQ(::cfgetospeed(&modes), c.speed);
        EXPECT_EQ(::cfgetispeed(&modes), c.speed);
        EXPECT_EQ(modes.c_cflag & CSIZE, c.size);
        EXPECT_EQ(modes.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ(modes.c_cflag & CSTOPB, c.stop);
        // With HUPCL set, the last close would drop the modem control lines and hang up the
        // caller.
        EXPECT_EQ(modes.c_cflag & HUPCL, 0u);
        EXPECT_EQ(modes.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(modes.c_cflag & CRTSCTS, tcflag_t(CRTSCTS)) << "flow control is not its business";
    }
}

TEST(TermiosLine, UnknownSpeedLeavesTheModesAlone) {
    termios modes{};
    modes.c_cflag = HUPCL | CS7;
    const termios before = modes;
    // 2401 has no termios constant; HUPCL and CS7 surviving shows that the frame is not applied
    // before the speed is refused.
    EXPECT_FALSE(setLineFormat(modes, {2401, 'N', 8, 1}));
    EXPECT_EQ(modes.c_cflag, before.c_cflag);
}

TEST(TermiosLine, FrameFormatKeepsTheSpeed) {
    termios modes{};
    ::cfsetispeed(&modes, B9600);
    ::cfsetospeed(&modes, B9600);
    modes.c_cflag |= HUPCL | CS8;
    // 14400 has no constant either, yet the frame is applied: the speed in these settings is
    // ignored and B9600 stays.
    setFrameFormat(modes, {14400, 'E', 7, 2});
    EXPECT_EQ(::cfgetospeed(&modes), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&modes), speed_t(B9600));
    EXPECT_EQ(modes.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(modes.c_cflag & (PARENB | PARODD), tcflag_t(PARENB));
    EXPECT_EQ(modes.c_cflag & CSTOPB, tcflag_t(CSTOPB));
    EXPECT_EQ(modes.c_cflag & HUPCL, 0u);
    EXPECT_EQ(modes.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
}

TEST(TermiosLine, SpeedsMapBothWays) {
    for (long speed : {300L, 1200L, 2400L, 9600L, 19200L, 38400L, 57600L, 115200L}) {
        SCOPED_TRACE(speed);
        const auto constant = termiosSpeed(speed);
        ASSERT_TRUE(constant.has_value());
        EXPECT_EQ(speedOfTermios(*constant), speed);
    }
    EXPECT_FALSE(termiosSpeed(14400).has_value());
    // Zero is refused although termios has B0, which means hang up rather than a speed.
    EXPECT_FALSE(termiosSpeed(0).has_value());
}

}  // namespace
}  // namespace tarnwell
