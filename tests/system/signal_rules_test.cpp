// Rules of the platform's signals and line speeds that nothing else shows:
// the stop signals a board set to be ignored stay ignored and SIGPIPE is
// ignored; a SIGBUS that another process sends is no fault in a mapping; an
// exact speed sets the input speed too.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "files/posix_file_system.h"
#include "line/exact_speed.h"
#include "system/stop_signals.h"

namespace tarnwell {
namespace {

bool ignored(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// In a process of its own (the handlers are installed once per process):
// a board that starts the door with SIGINT ignored (a background job) keeps
// it ignored, and SIGPIPE is ignored whatever it was.
TEST(SignalRules, AnIgnoredInterruptStaysIgnoredAndSigpipeIsIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGINT, &ignore, nullptr);
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            ::sigaction(SIGPIPE, &standard, nullptr);
            watchStopSignals();
            std::_Exit((ignored(SIGINT) ? 0 : 1) | (ignored(SIGPIPE) ? 0 : 2));
        },
        ::testing::ExitedWithCode(0), "");
}

// A SIGBUS that carries an address in a mapping but comes from kill() or
// sigqueue() (si_code <= 0) is no fault there: it goes to the handler that
// was there before (here the default, which ends the process), and the
// mapping is not replaced.
TEST(SignalRules, ASigbusSentByAProcessIsNoFaultInAMapping) {
    char folder[] = "/tmp/tarnwell-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/MINE.DBF";
    std::ofstream(path, std::ios::binary) << std::string(8192, 'm');
    PosixFileSystem files;
    std::unique_ptr<RandomAccessFile> mine;
    ASSERT_EQ(files.openForReading(path, mine), 0);
    const char* view = mine->view(0, 8192);
    ASSERT_NE(view, nullptr);
    const auto endedBySignal = [](int status) { return WIFSIGNALED(status); };
    EXPECT_EXIT(
        {
            siginfo_t info {};
            info.si_signo = SIGBUS;
            info.si_code = SI_QUEUE;
            info.si_addr = const_cast<char*>(view + 4096);
            ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::syscall(SYS_gettid), SIGBUS, &info);
            std::_Exit(mine->view(0, 8192) != nullptr ? 1 : 2);
        },
        endedBySignal, "");
    mine.reset();
    std::remove(path.c_str());
    ::rmdir(folder);
}

// The input speed is set as exactly as the output speed.
TEST(SignalRules, AnExactSpeedSetsTheInputSpeedToo) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(setExactSpeed(fd, 31250));
    struct termios2 modes {};
    ASSERT_EQ(::ioctl(fd, TCGETS2, &modes), 0);
    EXPECT_EQ((modes.c_cflag >> IBSHIFT) & CBAUD, tcflag_t(BOTHER));
    EXPECT_EQ(modes.c_ispeed, speed_t(31250));
    ::close(fd);
    ::close(master);
}

}  // namespace
}  // namespace tarnwell
