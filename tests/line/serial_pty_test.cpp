// The serial layer on a real pseudo-terminal pair: the door's side opens the
// slave as COM1, the test plays the caller's modem on the master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/run_time_error.h"
#include "line/exact_speed.h"
#include "line/posix_com_channel.h"
#include "line/posix_fossil_driver.h"

namespace tarnwell {
namespace {

// Bytes cross a pty through the kernel's buffers a moment later; waits
// (boundedly) until `ready` holds instead of assuming they are there.
bool eventually(const std::function<bool()>& ready) {
    for (int round = 0; round < 5000; ++round) {
        if (ready()) return true;
        ::poll(nullptr, 0, 1);
    }
    return ready();
}

class PtyLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::ptsname(master_);
        ::setenv("TARNWELL_COM1", slave_.c_str(), 1);
        ::setenv("TARNWELL_COM2", "/nonexistent/tty", 1);
    }
    void TearDown() override {
        hangUp();
        ::unsetenv("TARNWELL_COM1");
        ::unsetenv("TARNWELL_COM2");
    }

    // The caller's modem hangs up.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void send(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads from the master until `count` bytes came (or the bound ran out).
    std::string receive(size_t count) {
        std::string got;
        eventually([&] {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, size_t(n));
            return got.size() >= count;
        });
        return got;
    }
    // The line format the slave has now, as another opener sees it.
    termios slaveModes() {
        termios modes{};
        const int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::tcgetattr(fd, &modes), 0);
        ::close(fd);
        return modes;
    }

    int master_ = -1;
    std::string slave_;
};

const std::string kAllBytes = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}();

TEST_F(PtyLineTest, ComChannelCarriesBytesBothWaysUnchanged) {
    PosixComChannel com;
    com.open("COM1: 2400,N,8,1,CS,DS,CD");
    ASSERT_TRUE(com.isOpen());
    EXPECT_EQ(com.openPort(), 1);

    com.write("HELLO\r");
    com.write(kAllBytes);
    EXPECT_EQ(receive(6 + 256), "HELLO\r" + kAllBytes);

    EXPECT_FALSE(com.hasInput());
    send(kAllBytes);
    std::string got;
    ASSERT_TRUE(eventually([&] {
        while (com.hasInput()) got += static_cast<char>(com.readByte());
        return got.size() >= 256;
    }));
    EXPECT_EQ(got, kAllBytes);
    EXPECT_FALSE(com.hasInput());
}

// A pty keeps the speed but forces 8 data bits and no parity; the format
// bits themselves are checked in termios_line_test.cpp.
TEST_F(PtyLineTest, DeviceTextSetsTheLineFormatAndClosingKeepsDtr) {
    const struct {
        const char* text;
        speed_t speed;
    } cases[] = {
        {"COM1: 2400,N,8,1,CS,DS,CD", B2400},
        {"COM1: 1200,E,7,1,CS,DS,CD", B1200},
        {"COM1: 38400,N,8,1,CS,DS,CD", B38400},
        {"COM1: 115200,E,7,1,CS,DS,CD", B115200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PosixComChannel com;
        com.open(c.text);
        termios modes = slaveModes();
        EXPECT_EQ(::cfgetospeed(&modes), c.speed);
        EXPECT_EQ(::cfgetispeed(&modes), c.speed);
        EXPECT_NE(modes.c_cflag & CLOCAL, 0u) << "must not wait for carrier";
        EXPECT_EQ(modes.c_cflag & CRTSCTS, 0u) << "must not wait for CTS";
        EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "raw bytes";
        EXPECT_EQ(modes.c_oflag & OPOST, 0u) << "raw bytes";

        com.close();
        EXPECT_FALSE(com.isOpen());
        modes = slaveModes();
        EXPECT_EQ(modes.c_cflag & HUPCL, 0u) << "closing would drop DTR";
        com.close();  // closing a closed channel does nothing
    }
}

// A modem's connect rate without a termios constant opens the line; a pty has
// no rate of its own to set, so it keeps the one it had.
TEST_F(PtyLineTest, AnyPositiveSpeedOpensTheLine) {
    {
        PosixComChannel before;
        before.open("COM1: 9600,N,8,1,CS,DS,CD");
    }
    for (const char* speed :
         {"14400", "28800", "33600", "31200", "26400", "21600", "16800", "12000", "7200"}) {
        SCOPED_TRACE(speed);
        PosixComChannel com;
        ASSERT_NO_THROW(com.open(std::string("COM1: ") + speed + ",N,8,2,CS,DS,CD"));
        ASSERT_TRUE(com.isOpen());
        const termios modes = slaveModes();
        EXPECT_EQ(::cfgetospeed(&modes), speed_t(B9600));
        EXPECT_NE(modes.c_cflag & CSTOPB, 0u) << "the rest of the format is set";
        EXPECT_NE(modes.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "raw bytes";
        com.write("OK\r");
        EXPECT_EQ(receive(3), "OK\r");
    }
}

// The arbitrary-rate interface itself; a pty stores what it is told.
TEST_F(PtyLineTest, ExactSpeedIsSetThroughTermios2) {
    const int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    for (long speed : {14400L, 33600L, 7200L, 250000L}) {
        SCOPED_TRACE(speed);
        EXPECT_TRUE(setExactSpeed(fd, speed));
        EXPECT_EQ(exactSpeed(fd), speed);
    }
    EXPECT_FALSE(setExactSpeed(fd, 0));
    EXPECT_FALSE(setExactSpeed(fd, -2400));
    EXPECT_EQ(exactSpeed(fd), 250000) << "a refused rate changes nothing";
    ::close(fd);
    EXPECT_FALSE(setExactSpeed(fd, 14400)) << "no terminal";
    EXPECT_EQ(exactSpeed(fd), 0);
}

TEST_F(PtyLineTest, CarrierFollowsTheOtherEnd) {
    PosixComChannel com;
    com.open("COM1: 2400,N,8,1,CS,DS,CD");
    EXPECT_EQ(com.readPort(kCom1ModemStatus) & kModemStatusCarrier, kModemStatusCarrier);
    EXPECT_EQ(com.readPort(kCom1ModemControl) & kModemControlDtr, kModemControlDtr);

    hangUp();
    EXPECT_TRUE(eventually([&] { return (com.readPort(kCom1ModemStatus) & 0x80) == 0; }));
    EXPECT_NO_THROW(com.write("lost in the void\r")) << "a hang-up is the carrier check's news";
    EXPECT_FALSE(com.hasInput());
}

TEST_F(PtyLineTest, UartRegistersReachPortsThatAreNotOpen) {
    PosixComChannel com;
    // COM1's device is opened for the moment of the access.
    EXPECT_EQ(com.readPort(kCom1ModemStatus) & kModemStatusCarrier, kModemStatusCarrier);
    // COM2's device does not exist.
    EXPECT_EQ(com.readPort(kCom2ModemStatus), 0);
    EXPECT_EQ(com.readPort(kCom2ModemControl), 0);
    EXPECT_NO_THROW(com.writePort(kCom2ModemControl, kModemControlDtr));
    // Not a modem register.
    EXPECT_EQ(com.readPort(0x3F8), 0xFF);
    EXPECT_FALSE(com.isOpen());
}

TEST_F(PtyLineTest, TheOtherRegistersFollowTheOpenPortWhenItIsNotCom1) {
    ::setenv("TARNWELL_COM3", slave_.c_str(), 1);
    PosixComChannel com;
    com.open("COM3: 9600,N,8,1,CS,DS,CD");
    EXPECT_EQ(com.readPort(kCom2ModemStatus) & kModemStatusCarrier, kModemStatusCarrier);
    com.writePort(kCom2ModemControl, 0x0A);  // DTR down, RTS and OUT2 up
    EXPECT_EQ(com.readPort(kCom2ModemControl), 0x0A);
    com.writePort(kCom2ModemControl, 0x0B);
    EXPECT_EQ(com.readPort(kCom2ModemControl), 0x0B);
    ::unsetenv("TARNWELL_COM3");
}

TEST_F(PtyLineTest, OpenFailuresCarryDosErrorNumbers) {
    char regular[] = "/tmp/tarnwell-not-a-tty-XXXXXX";
    const int fd = ::mkstemp(regular);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("TARNWELL_COM3", regular, 1);
    const struct {
        const char* text;
        ErrorCode code;
    } cases[] = {
        {"COM2: 2400,N,8,1,CS,DS,CD", ErrorCode::FileNotFound},
        {"COM3: 2400,N,8,1,CS,DS,CD", ErrorCode::DeviceUnavailable},
        {"COM1: 0,N,8,1,CS,DS,CD", ErrorCode::BadFileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PosixComChannel com;
        try {
            com.open(c.text);
            ADD_FAILURE() << "opened";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_FALSE(com.isOpen());
    }
    ::unsetenv("TARNWELL_COM3");
    ::unlink(regular);
}

TEST_F(PtyLineTest, FossilInitNeedsTheDevice) {
    PosixFossilDriver fossil;
    EXPECT_NE(fossil.init(-1), FossilDriver::kSignature);
    EXPECT_NE(fossil.init(1), FossilDriver::kSignature) << "COM2's device does not exist";
    EXPECT_EQ(fossil.init(0), FossilDriver::kSignature);
    EXPECT_EQ(fossil.init(0), FossilDriver::kSignature) << "a second init is fine";
}

TEST_F(PtyLineTest, FossilSetLineAppliesTheCode) {
    const struct {
        uint8_t code;
        speed_t speed;
    } cases[] = {{0xA3, B2400}, {0xFA, B9600}, {0x23, B38400}, {0x03, B19200}};
    PosixFossilDriver fossil;
    ASSERT_EQ(fossil.init(0), FossilDriver::kSignature);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        fossil.setLine(0, c.code);
        const termios modes = slaveModes();
        EXPECT_EQ(::cfgetospeed(&modes), c.speed);
        EXPECT_EQ(modes.c_cflag & HUPCL, 0u);
    }
    fossil.flowControl(0, 0xF2);
    EXPECT_NE(slaveModes().c_cflag & CRTSCTS, 0u);
}

TEST_F(PtyLineTest, FossilExtendedLineControlSetsTheFormat) {
    PosixFossilDriver fossil;
    fossil.extendedLineControl(0, {false, 0, 1, 3, 57600});  // not initialised: nothing
    ASSERT_EQ(fossil.init(0), FossilDriver::kSignature);
    fossil.setLine(0, 0xE3);  // 9600, 8 bits, no parity, one stop bit
    fossil.extendedLineControl(0, {false, 0, 1, 3, 57600});
    termios modes = slaveModes();
    EXPECT_EQ(::cfgetospeed(&modes), speed_t(B57600));
    EXPECT_NE(modes.c_cflag & CSTOPB, 0u);
    // A rate without a constant: the pty keeps its rate, the format is set.
    fossil.extendedLineControl(0, {false, 0, 0, 3, 14400});
    modes = slaveModes();
    EXPECT_EQ(::cfgetospeed(&modes), speed_t(B57600));
    EXPECT_EQ(modes.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(modes.c_cflag & HUPCL, 0u);
    EXPECT_EQ(fossil.writeBlock(0, "OK"), 2);
    EXPECT_EQ(receive(2), "OK");
}

TEST_F(PtyLineTest, FossilMovesBytesAndReportsCarrier) {
    PosixFossilDriver fossil;
    fossil.setDtr(0, true);
    ASSERT_EQ(fossil.init(0), FossilDriver::kSignature);
    EXPECT_EQ(fossil.status(0) & FossilDriver::kStatusCarrier, FossilDriver::kStatusCarrier);
    EXPECT_EQ(fossil.peek(0), FossilDriver::kNothingWaiting);

    send("AB");
    ASSERT_TRUE(eventually([&] { return fossil.peek(0) != FossilDriver::kNothingWaiting; }));
    EXPECT_EQ(fossil.peek(0), 'A') << "peek leaves the byte";
    EXPECT_EQ(fossil.peek(0), 'A');
    EXPECT_NE(fossil.status(0) & 0x0100, 0) << "data ready";
    EXPECT_EQ(fossil.receive(0), 'A');
    EXPECT_EQ(fossil.receive(0), 'B');
    EXPECT_EQ(fossil.peek(0), FossilDriver::kNothingWaiting);

    EXPECT_EQ(fossil.writeBlock(0, kAllBytes), 256);
    EXPECT_EQ(receive(256), kAllBytes);

    fossil.deinit(0);
    EXPECT_EQ(slaveModes().c_cflag & HUPCL, 0u) << "deinit would drop DTR";
    EXPECT_EQ(fossil.peek(0), FossilDriver::kNothingWaiting);
    EXPECT_EQ(fossil.writeBlock(0, "x"), 0);

    ASSERT_EQ(fossil.init(0), FossilDriver::kSignature);
    hangUp();
    EXPECT_TRUE(eventually([&] { return (fossil.status(0) & FossilDriver::kStatusCarrier) == 0; }));
    EXPECT_EQ(fossil.writeBlock(0, "gone"), 0);
}

}  // namespace
}  // namespace tarnwell
