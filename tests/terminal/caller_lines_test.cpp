// The caller's remote line on the real platform's pieces, its serial device a
// pseudo-terminal as COM1 (the test holds the caller's modem, the master):
// once open, the line tells its own device's carrier; before it opens and
// after it closes, the UART's register at the LineSpec's address answers.
#include "terminal/caller_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "console/headless_console.h"
#include "console/linux_waiter.h"
#include "line/linux_line_opener.h"
#include "line/posix_fossil_driver.h"
#include "line/serial_uart_ports.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "system/linux_clock.h"

namespace tarnwell {
namespace {

using testing::eventually;

class SerialDoor : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        ::setenv("TARNWELL_COM1", ::ptsname(master_), 1);
        ::setenv("TARNWELL_COM2", "/nonexistent/tty", 1);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        ::unsetenv("TARNWELL_COM1");
        ::unsetenv("TARNWELL_COM2");
    }

    HeadlessConsole console;
    LinuxClock clock;
    testing::MemoryFileSystem files;
    LinuxLineOpener lines;
    SerialUartPorts uart;
    PosixFossilDriver fossil;
    LinuxWaiter waiter{console};
    Platform platform{console, clock, files, lines, uart, fossil, waiter};
    Door door{platform};
    int master_ = -1;
};

// Item 4 written "com1" opens COM1's device but has COM2's UART addresses
// (only "COM1" exactly has COM1's): the open line's carrier is COM1's all the
// same, the device that carries the caller.
TEST_F(SerialDoor, AnOpenLineTellsTheCarrierOfItsOwnDevice) {
    LineSpec& line = door.session.lineSpec;
    line.commMode = CommMode::ComDevice;
    line.portName = "com1";
    line.modemControlPort = kCom2ModemControl;
    line.modemStatusPort = kCom2ModemStatus;
    line.lineParameters = ",N,8,1,CS,DS,CD";
    door.session.caller.connectSpeed = " 2400";
    installCallerLine(door);
    EXPECT_FALSE(door.line->carrierPresent()) << "not open: COM2's register, and no COM2";

    door.line->open(door);
    EXPECT_EQ(door.session.currentFile, ::ptsname(master_));
    EXPECT_TRUE(door.line->carrierPresent());
    door.line->send("hi");
    door.line->flush();
    std::string got;
    ASSERT_TRUE(eventually([&] {
        char buffer[16];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, size_t(n));
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, "hi");

    ::close(master_);
    master_ = -1;
    EXPECT_TRUE(eventually([&] { return !door.line->carrierPresent(); }));
    door.line->close();
    EXPECT_FALSE(door.line->receive().has_value()) << "a closed line gives nothing";
}

}  // namespace
}  // namespace tarnwell
