// The connection on real descriptors: socket pairs, pipes, a loopback TCP
// connection and a pseudo-terminal. What is not asked for stays unread, a
// peek gives nothing back on pipes, the peer's address is named, and the
// greeting leaves a guest's type-ahead on the socket for the door.
#include "serve/descriptor_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "serve/greeting.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;
using Read = Connection::Read;

// Both ends of a socket pair, closed at the end.
struct SocketPair {
    // If the call fails, both descriptors stay -1 and the destructor has nothing to close; tests
    // check ok first.
    SocketPair() { ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }
    // A test that closes an end itself must set its entry to -1, or the number would be closed a
    // second time here, perhaps after it was reused.
    ~SocketPair() {
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Drains what is still unread on the served end, fds[0]. MSG_DONTWAIT makes recv fail on an
    // empty socket instead of blocking, and that ends the loop just as a closed peer does.
    std::string pending() {
        std::string left;
        char buffer[256];
        ssize_t got;
        while ((got = ::recv(fds[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            left.append(buffer, static_cast<size_t>(got));
        }
        return left;
    }
    int fds[2] = {-1, -1};
    bool ok = false;
};

// The deadline is a point in time, not a duration, so it is computed anew for each call; one kept
// in a variable would run out for the later reads.
ServeClock::time_point soon() {
    return ServeClock::now() + 20ms;
}

TEST(DescriptorConnectionTest, OnASocketOnlyWhatIsAskedForIsTaken) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok);
    // The served end is both input and output; the test plays the caller on fds[1].
    DescriptorConnection connection(pair.fds[0], pair.fds[0]);
    EXPECT_TRUE(connection.isSocket());
    EXPECT_FALSE(connection.isTerminal());
    EXPECT_EQ(connection.peerAddress(), "") << "a local socket has no internet address";
    pair.send("abcdef");
    std::string taken;
    // Six bytes are waiting but two are asked for; the reads that follow find the other four still
    // in order.
    EXPECT_EQ(connection.readSome(soon(), 2, taken), Read::Byte);
    EXPECT_EQ(taken, "ab");
    uint8_t byte = 0;
    EXPECT_EQ(connection.readByte(soon(), byte), Read::Byte);
    EXPECT_EQ(byte, 'c');
    EXPECT_EQ(connection.peekByte(soon(), byte), Read::Byte);
    EXPECT_EQ(byte, 'd');
    EXPECT_EQ(connection.peekByteWithin(0ms), std::optional<uint8_t>('d')) << "still unread";
    taken.clear();
    EXPECT_EQ(connection.readSome(soon(), 100, taken), Read::Byte);
    EXPECT_EQ(taken, "def");
    // Nothing is left but the peer is open, so this is Timeout; Closed is kept for the end of the
    // stream.
    EXPECT_EQ(connection.readByte(soon(), byte), Read::Timeout);
    EXPECT_EQ(connection.peekByte(soon(), byte), Read::Timeout);

    ::shutdown(pair.fds[1], SHUT_WR);
    // Only the peer's sending side was shut down, so reads report the end while the write below
    // still gets through.
    EXPECT_EQ(connection.readByte(soon(), byte), Read::Closed);
    EXPECT_EQ(connection.peekByte(soon(), byte), Read::Closed);
    EXPECT_TRUE(connection.write("still heard"));
    ::close(pair.fds[1]);
    pair.fds[1] = -1;
    EXPECT_FALSE(connection.write("gone")) << "and no SIGPIPE ends the test";
}

TEST(DescriptorConnectionTest, PipesCannotGiveAByteBack) {
    int keys[2], screen[2];
    ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(screen, O_CLOEXEC), 0);
    // Keys come in by one pipe and the screen goes out by the other, so input and output are
    // different descriptors here.
    DescriptorConnection connection(keys[0], screen[1]);
    EXPECT_FALSE(connection.isSocket());
    EXPECT_FALSE(connection.isTerminal());
    EXPECT_EQ(connection.peerAddress(), "");
    ASSERT_EQ(::write(keys[1], "x", 1), 1);
    uint8_t byte = 0;
    // The peek reports Closed although "x" is waiting, and it must not swallow the byte: the next
    // read still gets it.
    EXPECT_EQ(connection.peekByte(soon(), byte), Read::Closed);
    EXPECT_EQ(connection.readByte(soon(), byte), Read::Byte);
    EXPECT_EQ(byte, 'x');
    EXPECT_TRUE(connection.write("seen"));
    char seen[8] = {};
    EXPECT_EQ(::read(screen[0], seen, sizeof seen), 4);
    ::close(keys[1]);
    EXPECT_EQ(connection.readByte(soon(), byte), Read::Closed);
    for (int fd : {keys[0], screen[0], screen[1]}) ::close(fd);
}

TEST(DescriptorConnectionTest, AnInternetPeerIsNamedByAddressAndPort) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The port was left 0 for the kernel to choose, so the address is read back before the client
    // can connect to it.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes the connection from the listen queue, so one thread can connect first
    // and accept afterwards.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(served, 0);
    sockaddr_in own{};
    // getsockname uses the length as input and output, so it is set again before the next call.
    length = sizeof own;
    // The client's own address is what the served end sees as its peer; its port comes in network
    // order, hence ntohs below.
    ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&own), &length), 0);
    const DescriptorConnection connection(served, served);
    EXPECT_EQ(connection.peerAddress(), "127.0.0.1:" + std::to_string(ntohs(own.sin_port)));
    for (int fd : {served, client, listener}) ::close(fd);
}

// An SSH caller's pseudo-terminal is raw while the call is served, and as
// it was afterwards.
TEST(DescriptorConnectionTest, ATerminalIsRawWhileServed) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    EXPECT_TRUE(DescriptorConnection(terminal, terminal).isTerminal());
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    // The terminal must start in line mode, or finding ICANON off later would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        // The inner block sets the lifetime: the old settings are back once raw is destroyed,
        // before the second look.
        RawTerminal raw(terminal);
        termios during{};
        ASSERT_EQ(::tcgetattr(terminal, &during), 0);
        EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(terminal);
    ::close(master);
}

// On a real socket the greeting peeks at a guest's first key and leaves it
// there for the door.
TEST(DescriptorConnectionTest, TheGreetingLeavesAGuestsTypeAheadOnTheSocket) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok);
    // Sent before the greeting starts, so the key is already waiting when the greeting peeks.
    pair.send("\r");
    ServeOptions options;
    options.transport = Transport::Raw;
    options.guest = "Guest";
    DescriptorConnection connection(pair.fds[0], pair.fds[0]);
    const GreetingEnd end = greet(connection, options, false);
    ASSERT_TRUE(end.caller);
    // Read from the socket itself, past the connection, so a byte taken into a buffer there would
    // be missing.
    EXPECT_EQ(pair.pending(), "\r");
}

}  // namespace
}  // namespace tarnwell
