// The caller's line on real descriptors: a socket pair plays the board's
// telnet connection, a pseudo-terminal the board's pty on standard
// input/output; the test holds the caller's end.
#include "line/stream_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "common/run_time_error.h"
#include "line/line_kinds.h"
#include "line/line_names.h"
#include "line/linux_line_opener.h"
#include "line/serial_device.h"
#include "support/eventually.h"
#include "system/linux_clock.h"
#include "system/stop_signals.h"

namespace tarnwell {
namespace {

using testing::eventually;

// Reads from `fd` until `count` bytes came (or the bound ran out).
std::string receive(int fd, size_t count) {
    std::string got;
    eventually([&] {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        const ssize_t m = n < 0 && errno == ENOTSOCK ? ::read(fd, buffer, sizeof buffer) : n;
        if (m > 0) got.append(buffer, size_t(m));
        return got.size() >= count;
    });
    return got;
}

// The LineSpec of a caller on inherited descriptor `fd`: telnet, or raw
// bytes with `raw`.
LineSpec handleLine(int fd, bool raw) {
    LineSpec line;
    line.portName = "COM1";
    line.socketHandle = fd;
    line.rawSocket = raw;
    line.lineParameters = ",N,8,1,CS,DS,CD";
    return line;
}

std::string readAll(ByteStream& line, size_t count) {
    std::string got;
    eventually([&] {
        while (line.hasInput()) got += static_cast<char>(line.readByte());
        return got.size() >= count;
    });
    return got;
}

class SocketLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        door_ = pair[0];
        caller_ = pair[1];
        ::fcntl(caller_, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        if (line) line->close();
        ::close(door_);
        if (caller_ >= 0) ::close(caller_);
    }
    void send(std::string_view bytes) {
        ASSERT_EQ(::send(caller_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    void hangUp() {
        ::close(caller_);
        caller_ = -1;
    }

    // The line on the door's end, opened as the door opens it.
    ByteStream& open(bool raw) {
        line = LinuxLineOpener().open(handleLine(door_, raw), "38400");
        return *line;
    }

    std::unique_ptr<ByteStream> line;
    int door_ = -1;
    int caller_ = -1;
};

TEST_F(SocketLineTest, TelnetDoublesFFhAndAnswersTheClient) {
    ByteStream& line = open(false);
    line.write(
        "a\xff"
        "b");
    EXPECT_EQ(receive(caller_, 4),
              "a\xff\xff"
              "b");

    send(
        "\xff\xfd\x01"
        "hi\xff\xff\r\n");  // DO ECHO, then data with FFh and an Enter
    EXPECT_EQ(readAll(line, 4), "hi\xff\r");
    EXPECT_EQ(receive(caller_, 3), "\xff\xfb\x01");  // WILL ECHO
    EXPECT_TRUE(line.carrier());
}

TEST_F(SocketLineTest, RawSocketPassesBytesAsTheyAre) {
    ByteStream& line = open(true);
    line.write(
        "a\xff"
        "b");
    EXPECT_EQ(receive(caller_, 3),
              "a\xff"
              "b");
    send("\xff\xfd\x01\r\n");
    EXPECT_EQ(readAll(line, 5), "\xff\xfd\x01\r\n");
}

TEST_F(SocketLineTest, CarrierIsLostWhenThePeerCloses) {
    ByteStream& line = open(false);
    EXPECT_TRUE(line.carrier());
    hangUp();
    EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
    line.write("after the caller left");  // dropped, no error
    EXPECT_FALSE(line.hasInput());
}

// The carrier checks after each print share one look at the line for a
// moment; the first check after that moment looks again and sees the hang-up.
TEST_F(SocketLineTest, AHangUpIsSeenByTheFirstCheckAfterTheLookHasAged) {
    StreamLine stream(door_, door_, StreamLine::Kind::Socket);
    ASSERT_TRUE(stream.carrier());
    hangUp();
    std::this_thread::sleep_for(StreamLine::kCarrierAnswerAge + std::chrono::milliseconds(1));
    EXPECT_FALSE(stream.carrier());
    EXPECT_FALSE(stream.carrier()) << "and stays lost";
}

TEST_F(SocketLineTest, AHangUpFoundByAReadCountsAtOnce) {
    StreamLine stream(door_, door_, StreamLine::Kind::Socket);
    ASSERT_TRUE(stream.carrier());
    hangUp();
    // The end of the stream, found by the read, needs no fresh look.
    EXPECT_TRUE(eventually([&] {
        stream.hasInput();
        return !stream.carrier();
    }));
}

// More than the socket holds: the write sends what fits, waits for room as
// the caller reads, and every byte arrives in order.
TEST_F(SocketLineTest, AWriteLargerThanTheSocketArrivesWhole) {
    StreamLine stream(door_, door_, StreamLine::Kind::Socket);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 23);
    std::string got;
    std::thread caller([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < block.size() && std::chrono::steady_clock::now() < end) {
            pollfd watch{caller_, POLLIN, 0};
            if (::poll(&watch, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::recv(caller_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) got.append(buffer, size_t(n));
        }
    });
    stream.write(block);
    caller.join();
    EXPECT_TRUE(got == block) << got.size() << " bytes came";
}

TEST(LineKindsTest, RefuseHandlesThatAreNoSocketTerminalOrPipe) {
    char pattern[] = "/tmp/tarnwell-handle-XXXXXX";
    const int regular = ::mkstemp(pattern);
    ASSERT_GE(regular, 0);
    ::unlink(pattern);
    const struct {
        const char* name;
        int handle;
        bool raw;
    } cases[] = {
        {"a regular file", regular, false},
        {"no descriptor", 987, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LinuxLineOpener().open(handleLine(c.handle, c.raw), "38400");
            ADD_FAILURE() << "opened";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), ErrorCode::BadFileNumber);
        }
    }
    ::close(regular);
}

// The kind of line comes from the LineSpec alone: an inherited handle wins
// over any port name, STDIO names standard input and output, anything else
// is a serial port; the device name is what messages give for it.
TEST(LineKindsTest, ChooseTheLineFromTheLineSpec) {
    const struct {
        const char* name;
        std::string port;
        int handle;
        bool raw;
        LineKindId kind;
        bool connectedByBoard;
        int serialPort;
        std::string device;
    } cases[] = {
        {"a COM port", "COM2", -1, false, LineKindId::SerialPort, false, 2, comDevicePath(2)},
        {"COM in lower case", " com12 ", -1, false, LineKindId::SerialPort, false, 12,
         comDevicePath(12)},
        {"COM0", "COM0", -1, false, LineKindId::SerialPort, false, 0, "COM0"},
        {"no port name", "FOO", -1, false, LineKindId::SerialPort, false, 0, "FOO"},
        {"standard I/O", "stdio", -1, false, LineKindId::StandardIo, true, 0, "STDIO"},
        {"telnet on a handle", "COM1", 5, false, LineKindId::Handle, true, 1, "TELNET 5"},
        {"raw bytes on a handle", "STDIO", 0, true, LineKindId::Handle, true, 0, "SOCKET 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineSpec lineSpec;
        lineSpec.portName = c.port;
        lineSpec.socketHandle = c.handle;
        lineSpec.rawSocket = c.raw;
        const LineKind& kind = lineKindOf(lineSpec);
        EXPECT_EQ(kind.id, c.kind);
        EXPECT_EQ(kind.connectedByBoard, c.connectedByBoard);
        EXPECT_EQ(serialPortOf(lineSpec.portName), c.serialPort);
        EXPECT_EQ(kind.deviceName(lineSpec), c.device);
        if (c.handle < 0) {
            EXPECT_EQ(&lineKindNamed(c.port), &kind) << "item 4 names it alone";
        }
    }
}

// The board's pty: the door's side is the slave (its standard input and
// output), the caller's the master.
class PtyStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(PtyStreamTest, RawModeWhileOpenBytesBothWaysAndModesBackAfter) {
    termios before{};
    ASSERT_EQ(::tcgetattr(slave_, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    {
        StreamLine line(slave_, slave_, StreamLine::Kind::StandardIo);
        termios during{};
        ASSERT_EQ(::tcgetattr(slave_, &during), 0);
        EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
        EXPECT_FALSE(during.c_oflag & OPOST) << "a LF must not become CR LF";

        line.write("box \xc4\n");
        EXPECT_EQ(receive(master_, 6), "box \xc4\n");
        ASSERT_EQ(::write(master_, "q\r\x03", 3), 3);  // Ctrl-C is a byte, not a signal
        std::string got;
        eventually([&] {
            while (line.hasInput()) got += static_cast<char>(line.readByte());
            return got.size() >= 3;
        });
        EXPECT_EQ(got, "q\r\x03");
        EXPECT_TRUE(line.carrier());
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
}

// A handle that is the board's terminal rather than a socket (a board that
// names descriptor 0 as the caller's "socket"): plain bytes both ways, no
// telnet, even when the LineSpec asks for telnet.
TEST_F(PtyStreamTest, AHandleThatIsATerminalIsServedAsPlainBytes) {
    const std::unique_ptr<ByteStream> opened =
        LinuxLineOpener().open(handleLine(slave_, false), "38400");
    ByteStream& line = *opened;
    termios during{};
    ASSERT_EQ(::tcgetattr(slave_, &during), 0);
    EXPECT_FALSE(during.c_lflag & ECHO) << "raw mode, as on standard input";
    line.write("\xff\xc4 ok");
    EXPECT_EQ(receive(master_, 5), "\xff\xc4 ok") << "FFh is not doubled";
    ASSERT_EQ(::write(master_, "\xff\xfb\x01", 3), 3);
    EXPECT_EQ(readAll(line, 3), "\xff\xfb\x01") << "no telnet commands are taken out";
    EXPECT_TRUE(line.carrier());
    ::close(master_);
    master_ = -1;
    EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
    line.close();
}

TEST(LineKindsTest, AHandleThatIsAPipeIsServedAsPlainBytes) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::unique_ptr<ByteStream> opened =
        LinuxLineOpener().open(handleLine(pipeEnds[0], true), "38400");
    ByteStream& line = *opened;
    ASSERT_EQ(::write(pipeEnds[1], "ab", 2), 2);
    EXPECT_EQ(readAll(line, 2), "ab");
    ::close(pipeEnds[1]);
    EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
    line.close();
    ::close(pipeEnds[0]);
}

TEST_F(PtyStreamTest, CarrierIsLostWhenTheCallersSideCloses) {
    StreamLine line(slave_, slave_, StreamLine::Kind::StandardIo);
    EXPECT_TRUE(line.carrier());
    ::close(master_);
    master_ = -1;
    EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
}

TEST(StreamLineTest, CarrierIsLostAtEndOfFile) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int sink[2];
    ASSERT_EQ(::pipe(sink), 0);
    StreamLine line(pipeEnds[0], sink[1], StreamLine::Kind::StandardIo);
    ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    ::close(pipeEnds[1]);
    EXPECT_TRUE(eventually([&] { return line.hasInput(); }));
    EXPECT_EQ(line.readByte(), 'x');
    EXPECT_TRUE(eventually([&] { return !line.hasInput() && !line.carrier(); }));
    for (int fd : {pipeEnds[0], sink[0], sink[1]}) ::close(fd);
}

// SIGHUP and SIGTERM only leave a note; the line and the waits look at it.
class StopSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        watchStopSignals();
        clearStopSignal();
    }
    void TearDown() override { clearStopSignal(); }
};

TEST_F(StopSignalTest, EitherSignalDropsTheCarrierOfAStreamLine) {
    for (int signalNumber : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        clearStopSignal();
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const std::unique_ptr<ByteStream> line =
            LinuxLineOpener().open(handleLine(pair[0], false), "38400");
        EXPECT_TRUE(line->carrier());
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_TRUE(stopSignalled());
        EXPECT_FALSE(line->carrier());
        line->close();
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST_F(StopSignalTest, SighupEndsAPauseEarly) {
    LinuxClock clock;
    std::thread board([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(::getpid(), SIGHUP);
    });
    const auto start = std::chrono::steady_clock::now();
    clock.pauseTicks(18 * 60);  // a minute
    const auto waited = std::chrono::steady_clock::now() - start;
    board.join();
    EXPECT_TRUE(stopSignalled());
    EXPECT_LT(waited, std::chrono::seconds(20)) << "the pause must end long before its minute";
}

TEST_F(StopSignalTest, AFullSocketStopsWaitingOnSigterm) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::unique_ptr<ByteStream> opened =
        LinuxLineOpener().open(handleLine(pair[0], true), "38400");
    ByteStream& line = *opened;
    std::thread board([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(::getpid(), SIGTERM);
    });
    // Nobody reads the caller's side: the socket fills and the write waits.
    const std::string block(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    line.write(block);
    const auto waited = std::chrono::steady_clock::now() - start;
    board.join();
    EXPECT_LT(waited, StreamLine::kWriteLimit) << "ended by the signal, not the write limit";
    line.close();
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(StopSignalTest, AFullPipeOnStandardOutputStopsWaitingOnSighup) {
    int input[2], output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    StreamLine line(input[0], output[1], StreamLine::Kind::StandardIo);
    std::thread board([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(::getpid(), SIGHUP);
    });
    // Nobody reads the pipe: it fills, and the write waits in poll.
    const auto start = std::chrono::steady_clock::now();
    line.write(std::string(1 << 20, 'x'));
    const auto waited = std::chrono::steady_clock::now() - start;
    board.join();
    EXPECT_LT(waited, StreamLine::kWriteLimit) << "ended by the signal, not the write limit";
    EXPECT_FALSE(line.carrier());
    line.close();
    const int flags = ::fcntl(output[1], F_GETFL);
    EXPECT_FALSE(flags & O_NONBLOCK) << "the board's descriptor keeps its mode";
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
}

}  // namespace
}  // namespace tarnwell
