// tarnwell-serve behind a load balancer: --proxy-protocol takes the PROXY
// protocol header (versions 1 and 2) before anything else, so that the call
// line names the caller's address, not the balancer's, and the header
// reaches neither the greeting nor the door; a connection without a valid
// header is closed unserved. Then Debian's HAProxy in front of two
// listeners, as two machines with a copy of the door each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "serve_harness.h"

namespace tarnwell::testing::serve {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kBalanced{"--raw", "--utf8", "--proxy-protocol"};
// The first the door sends: it clears the caller's screen.
constexpr const char* kDoorStarted = "\x1b[2J";

const std::string kSignature("\r\n\r\n\0\r\nQUIT\n", 12);

// A version 2 header: `command` (0 LOCAL, 1 PROXY), `family`, then `rest`.
std::string binary(char command, char family, const std::string& rest) {
    return kSignature + static_cast<char>(0x20 | command) + family +
           static_cast<char>(rest.size() >> 8) + static_cast<char>(rest.size() & 0xFF) + rest;
}

// The call line's part that names the caller and the address.
std::string calledFrom(const std::string& name, const std::string& address) {
    return "\"" + name + "\", from " + address;
}

class ServeProxyTest : public ServeFixture {};

// Each header comes in one write with the caller's name after it: the name
// reaches the prompt (the door starts for it) and the call line has the
// address the header names, or the connection's own for a header that names
// none (the test connects from 127.0.0.1).
TEST_F(ServeProxyTest, TheCallLineNamesTheAddressOfEitherVersion) {
    const auto activation = activate(kBalanced);
    ASSERT_TRUE(activation->listening());
    const struct {
        const char* name;
        std::string header;
        std::string address;
    } cases[] = {
        {"Ann Lee", "PROXY TCP4 192.0.2.7 192.0.2.1 51234 23\r\n", "192.0.2.7:51234"},
        {"Bo Ek", "PROXY TCP6 2001:db8::7 2001:db8::1 51235 23\r\n", "[2001:db8::7]:51235"},
        {"Cy Ode", "PROXY UNKNOWN\r\n", "127.0.0.1:"},
        // 198.51.100.9:40000 to 192.0.2.1:23, then a NOOP and a unique ID TLV.
        {"Di Holm",
         binary(1, 0x11,
                std::string("\xc6\x33\x64\x09\xc0\x00\x02\x01\x9c\x40\x00\x17", 12) +
                    std::string("\x04\x00\x02zz\x05\x00\x03id1", 11)),
         "198.51.100.9:40000"},
        {"Ed Wynn",
         binary(1, 0x21,
                std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x09" +
                    std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x01" +
                    std::string("\x9c\x41\x00\x17", 4)),
         "[2001:db8::9]:40001"},
        // HAProxy's health check: LOCAL.
        {"Flo Hart", binary(0, 0x00, ""), "127.0.0.1:"},
    };
    size_t calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectTo(activation->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeAll(fd, c.header + c.name + "\r"));
        std::string received;
        EXPECT_TRUE(readUntilText(fd, kDoorStarted, received)) << received << activation->log();
        EXPECT_EQ(received.find("PROXY"), std::string::npos) << "the header reached the caller";
        ::close(fd);
        ASSERT_TRUE(waitForLog(*activation, "call ended: ", ++calls)) << activation->log();
        EXPECT_EQ(occurrences(activation->log(), calledFrom(c.name, c.address)), 1u)
            << activation->log();
    }
}

// A connection that does not begin with a valid header, or whose header is
// longer than the bound, is closed without a byte said and no door started;
// the fault and the call's line go to the log.
TEST_F(ServeProxyTest, AMalformedOrOversizedHeaderClosesTheConnectionUnserved) {
    const auto activation = activate(kBalanced);
    ASSERT_TRUE(activation->listening());
    const struct {
        const char* what;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"no header: a caller straight to the port", "Ann Lee\r",
         "the connection does not begin with a PROXY protocol header"},
        {"no header: a telnet client", "\xff\xfd\x18\xff\xfb\x01",
         "the connection does not begin with a PROXY protocol header"},
        {"v1 with a leading zero", "PROXY TCP4 192.0.2.07 192.0.2.1 51234 23\r\nAnn\r",
         "the PROXY protocol line has an address that is not IPv4"},
        {"v1 ended by LF alone", "PROXY TCP4 192.0.2.7 192.0.2.1 51234 23\nAnn\r",
         "the PROXY protocol line ends with a line feed alone"},
        {"v1 past 107 bytes", "PROXY UNKNOWN " + std::string(300, 'a') + "\r\n",
         "the PROXY protocol line has no CR LF within 107 bytes"},
        {"v2 of version 1", kSignature + std::string("\x11\x11\x00\x0c", 4) + std::string(12, 'x'),
         "the PROXY protocol header is of version 1, not 2"},
        {"v2 longer than the bound", kSignature + std::string("\x21\x11\xff\xff", 4) + "Ann\r",
         "the PROXY protocol header is 65551 bytes long, more than the 1024 taken"},
        {"v2 a TLV past its end",
         binary(1, 0x11, std::string(12, '\x01') + std::string("\x04\x00\x09zz", 5)),
         "a TLV runs past the end of the PROXY protocol header"},
    };
    size_t calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t faults = occurrences(activation->log(), c.fault);
        const int fd = connectTo(activation->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeAll(fd, c.bytes));
        std::string received;
        readUntilText(fd, "no byte comes", received, 5s);
        EXPECT_TRUE(readUntilClosed(fd, 1s));
        EXPECT_EQ(received, "") << "nothing is said before a valid header";
        ::close(fd);
        ASSERT_TRUE(waitForLog(*activation, "call ended: ", ++calls)) << activation->log();
        EXPECT_EQ(occurrences(activation->log(), c.fault), faults + 1) << activation->log();
    }
    const std::string log = activation->log();
    EXPECT_EQ(occurrences(log, "call ended: raw, no node, no name, from 127.0.0.1:"), calls) << log;
    EXPECT_EQ(occurrences(log, ", refused"), calls) << log;
    EXPECT_EQ(occurrences(log, "tarnwell-serve: node "), 0u) << "no door was started: " << log;
}

// The configuration the README gives, on loopback ports: leastconn over the
// two listeners, health checks that want the telnet greeting's first offer
// (IAC WILL ECHO, which a closed door does not send), a failed connection
// tried again on the other listener, and at most 4 connections from one
// address. One listener gets send-proxy (version 1), the other
// send-proxy-v2, as the README gives both.
std::string balancerConfiguration(int one, int two) {
    return "global\n"
           "    log stderr format raw local0\n"
           "defaults\n"
           "    mode tcp\n"
           "    log global\n"
           "    option tcplog\n"
           "    timeout connect 5s\n"
           "    timeout client 1h\n"
           "    timeout server 1h\n"
           "    option clitcpka\n"
           "    option srvtcpka\n"
           "    retries 2\n"
           "    option redispatch 1\n"
           "frontend tarnwell_telnet\n"
           "    bind 127.0.0.1:@PORT@\n"
           "    stick-table type ip size 100k expire 30m store conn_cur\n"
           "    tcp-request connection track-sc0 src\n"
           "    tcp-request connection reject if { sc0_conn_cur gt 4 }\n"
           "    default_backend tarnwell_telnet\n"
           "backend tarnwell_telnet\n"
           "    balance leastconn\n"
           "    option tcp-check\n"
           "    tcp-check expect binary fffb01\n"
           "    server one 127.0.0.1:" +
           std::to_string(one) +
           " send-proxy check inter 1s\n"
           "    server two 127.0.0.1:" +
           std::to_string(two) + " send-proxy-v2 check inter 1s\n";
}

// The telnet greeting's first bytes: the offer of the server's echo.
const std::string kWillEcho = "\xff\xfb\x01";

// Callers from 127.0.0.first to 127.0.0.last through the balancer, named
// `name` and their host number. Each is let in before the next comes (the
// greeting's first offer has come), so that leastconn counts it; then each
// gives its name and the door starts for it. Their connections, -1 for one
// not served.
std::vector<int> callThrough(const Balancer& balancer, int first, int last,
                             const std::string& name) {
    std::vector<int> callers;
    for (int host = first; host <= last; ++host) {
        const int fd = connectFrom("127.0.0." + std::to_string(host), balancer.port());
        std::string received;
        if (fd < 0 || !readUntilText(fd, kWillEcho, received)) {
            ADD_FAILURE() << "caller " << host << " was not let in: " << balancer.log();
            if (fd >= 0) ::close(fd);
            callers.push_back(-1);
            continue;
        }
        callers.push_back(fd);
    }
    for (size_t at = 0; at < callers.size(); ++at) {
        int& fd = callers[at];
        if (fd < 0) continue;
        const std::string caller = name + " " + std::to_string(first + static_cast<int>(at));
        std::string received;
        if (!readUntilText(fd, kNamePrompt, received) || !writeAll(fd, caller + "\r") ||
            !readUntilText(fd, kDoorStarted, received)) {
            ADD_FAILURE() << caller << " was not served: " << received << balancer.log();
            ::close(fd);
            fd = -1;
        }
    }
    return callers;
}

void hangUp(const std::vector<int>& callers) {
    for (int fd : callers) {
        if (fd >= 0) ::close(fd);
    }
}

// Six callers from 127.0.0.2 to 127.0.0.7 are spread three and three over
// the two telnet listeners (two machines, each with a copy of the door), each
// call line with the caller's own address; with one listener stopped, the
// next callers are served by the other.
TEST_F(ServeProxyTest, HaproxySpreadsCallersOverTwoListenersAndSkipsAStoppedOne) {
    if (haproxyProgram().empty()) GTEST_SKIP() << "haproxy is missing (Debian package haproxy)";
    const std::vector<std::string> telnet{"--telnet", "--proxy-protocol"};
    ServeDirectories second;
    ASSERT_TRUE(second.made());
    auto one = activate(telnet);
    const auto two =
        std::make_unique<SocketActivation>(serveCommand(second, telnet), serveEnvironment(second));
    ASSERT_TRUE(one->listening() && two->listening()) << two->log();
    const Balancer balancer(balancerConfiguration(one->port(), two->port()));
    ASSERT_TRUE(balancer.running()) << balancer.failure();

    hangUp(callThrough(balancer, 2, 7, "Caller"));
    ASSERT_TRUE(waitForLog(*one, "\"Caller ", 3) && waitForLog(*two, "\"Caller ", 3))
        << one->log() << two->log() << balancer.log();
    for (int host = 2; host <= 7; ++host) {
        const std::string h = std::to_string(host);
        const std::string line = calledFrom("Caller " + h, "127.0.0." + h + ":");
        EXPECT_EQ(occurrences(one->log(), line) + occurrences(two->log(), line), 1u)
            << line << "\n"
            << one->log() << two->log();
    }
    EXPECT_EQ(occurrences(one->log(), "\"Caller "), 3u) << one->log();
    EXPECT_EQ(occurrences(two->log(), "\"Caller "), 3u) << two->log();

    one.reset();  // the first machine stops
    hangUp(callThrough(balancer, 8, 9, "Later"));
    ASSERT_TRUE(waitForLog(*two, "\"Later ", 2)) << two->log() << balancer.log();
    for (int host = 8; host <= 9; ++host) {
        const std::string h = std::to_string(host);
        EXPECT_EQ(occurrences(two->log(), calledFrom("Later " + h, "127.0.0." + h + ":")), 1u)
            << two->log();
    }
}

}  // namespace
}  // namespace tarnwell::testing::serve
