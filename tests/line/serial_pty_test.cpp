// The serial layer on a real pseudo-terminal pair: the door's side opens the
// slave as COM1, the test plays the caller's modem on the master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "common/run_time_error.h"
#include "line/exact_speed.h"
#include "line/fossil_stream.h"
#include "line/line_spec.h"
#include "line/posix_fossil_driver.h"
#include "line/serial_stream.h"
#include "line/serial_uart_ports.h"
#include "support/eventually.h"
#include "system/stop_signals.h"

namespace tarnwell {
namespace {

using testing::eventually;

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

TEST_F(PtyLineTest, SerialStreamCarriesBytesBothWaysUnchanged) {
    SerialStream com("COM1: 2400,N,8,1,CS,DS,CD");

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
        SerialStream com(c.text);
        termios modes = slaveModes();
        EXPECT_EQ(::cfgetospeed(&modes), c.speed);
        EXPECT_EQ(::cfgetispeed(&modes), c.speed);
        EXPECT_NE(modes.c_cflag & CLOCAL, 0u) << "must not wait for carrier";
        EXPECT_EQ(modes.c_cflag & CRTSCTS, 0u) << "must not wait for CTS";
        EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "raw bytes";
        EXPECT_EQ(modes.c_oflag & OPOST, 0u) << "raw bytes";

        com.close();
        EXPECT_FALSE(com.carrier()) << "closed";
        EXPECT_NO_THROW(com.write("after close")) << "a closed line takes nothing";
        modes = slaveModes();
        EXPECT_EQ(modes.c_cflag & HUPCL, 0u) << "closing would drop DTR";
        com.close();  // closing a closed line does nothing
    }
}

// A modem's connect rate without a termios constant opens the line; a pty has
// no rate of its own to set, so it keeps the one it had.
TEST_F(PtyLineTest, AnyPositiveSpeedOpensTheLine) {
    { SerialStream before("COM1: 9600,N,8,1,CS,DS,CD"); }
    for (const char* speed :
         {"14400", "28800", "33600", "31200", "26400", "21600", "16800", "12000", "7200"}) {
        SCOPED_TRACE(speed);
        std::unique_ptr<SerialStream> opened;
        ASSERT_NO_THROW(opened = std::make_unique<SerialStream>(std::string("COM1: ") + speed +
                                                                ",N,8,2,CS,DS,CD"));
        SerialStream& com = *opened;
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

// A pty has no carrier line: its carrier is the other end still open.
TEST_F(PtyLineTest, CarrierFollowsTheOtherEnd) {
    SerialStream com("COM1: 2400,N,8,1,CS,DS,CD");
    EXPECT_TRUE(com.carrier());
    EXPECT_FALSE(com.wakeSource().carrierOnModemLine) << "a pseudo-terminal has no modem lines";

    hangUp();
    EXPECT_TRUE(eventually([&] { return !com.carrier(); }));
    EXPECT_NO_THROW(com.write("lost in the void\r")) << "a hang-up is the carrier check's news";
    EXPECT_FALSE(com.hasInput());
}

// SIGHUP and SIGTERM end a serial visit as a lost carrier does, for the open
// line and for the UART's register alike.
TEST_F(PtyLineTest, AStopSignalDropsTheCarrier) {
    watchStopSignals();
    clearStopSignal();
    SerialStream com("COM1: 2400,N,8,1,CS,DS,CD");
    SerialUartPorts uart;
    ASSERT_TRUE(com.carrier());
    ASSERT_EQ(uart.readPort(kCom1ModemStatus) & kModemStatusCarrier, kModemStatusCarrier);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_FALSE(com.carrier());
    EXPECT_EQ(uart.readPort(kCom1ModemStatus) & kModemStatusCarrier, 0);
    clearStopSignal();
    EXPECT_TRUE(com.carrier());
}

TEST_F(PtyLineTest, UartRegistersReachTheDevicesOfCom1AndCom2) {
    SerialUartPorts com;
    // COM1's device is opened for the moment of the access.
    EXPECT_EQ(com.readPort(kCom1ModemStatus) & kModemStatusCarrier, kModemStatusCarrier);
    // COM2's device does not exist.
    EXPECT_EQ(com.readPort(kCom2ModemStatus), 0);
    EXPECT_EQ(com.readPort(kCom2ModemControl), 0);
    EXPECT_NO_THROW(com.writePort(kCom2ModemControl, kModemControlDtr));
    // Not a modem register.
    EXPECT_EQ(com.readPort(0x3F8), 0xFF);
}

// A line open on another port than COM1 tells its own carrier; COM2's
// registers stay COM2's.
TEST_F(PtyLineTest, ALineOnCom3TellsItsOwnCarrier) {
    ::setenv("TARNWELL_COM3", slave_.c_str(), 1);
    SerialStream com("COM3: 9600,N,8,1,CS,DS,CD");
    EXPECT_TRUE(com.carrier());
    EXPECT_EQ(SerialUartPorts().readPort(kCom2ModemStatus), 0) << "COM2's device is not there";
    com.write("OK");
    EXPECT_EQ(receive(2), "OK");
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
        try {
            SerialStream com(c.text);
            ADD_FAILURE() << "opened";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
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

// The FOSSIL driver's functions as the caller's stream; closing it leaves
// the driver initialised for the board.
TEST_F(PtyLineTest, FossilStreamCarriesBytesOnTheDriver) {
    PosixFossilDriver fossil;
    ASSERT_EQ(fossil.init(0), FossilDriver::kSignature);
    FossilStream stream(fossil, 0);
    EXPECT_TRUE(stream.carrier());
    EXPECT_FALSE(stream.hasInput());
    send("hi");
    ASSERT_TRUE(eventually([&] { return stream.hasInput(); }));
    EXPECT_EQ(stream.readByte(), 'h');
    EXPECT_EQ(stream.readByte(), 'i');
    stream.write(kAllBytes);
    EXPECT_EQ(receive(256), kAllBytes);
    stream.close();
    stream.write("on");
    EXPECT_EQ(receive(2), "on") << "the driver stays initialised";
    hangUp();
    EXPECT_TRUE(eventually([&] { return !stream.carrier(); }));
}

}  // namespace
}  // namespace tarnwell
