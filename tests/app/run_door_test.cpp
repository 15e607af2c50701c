// Whether the door's standard error is the caller's line, so that the
// sysop's report goes to ERRORS.DOR instead: after a visit on the fake
// platform, with standard error pointed at a socket of the test's, at
// standard output, or elsewhere.
#include "app/run_door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/fake_platform.h"
#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

enum class StandardError { CallersSocket, StandardOutput, Elsewhere };

struct StandardErrorCase {
    const char* name;
    std::string config;  // TARNWELL.DEF; "{port}" stands for item 4
    std::string port;
    std::string tail;  // "{socket}" stands for the caller's socket
    std::string dropName;
    std::string drop;  // "{socket}" as in the tail
    StandardError standardError;
    bool callersLine;
};

const std::string kConfig =
    "Sue\nSysop\nDROP\n{port}\nThe Test "
    "Board\nDB.DEF\nTITLE.TXT\n1\nMENU.SCR\nLAYOUT.LAY\n5\n30\n0\n";
// Twelve items: start-up stops at TARNWELL.DEF, before it plans the line.
const std::string kShortConfig =
    "Sue\nSysop\nDROP\n{port}\nThe Test Board\nDB.DEF\nTITLE.TXT\n1\nMENU.SCR\nLAYOUT.LAY\n5\n30\n";

std::string dorInfo() {
    return joinLines(
        {"BOARD", "SUE", "SYSOP", "COM1", "2400", "0", "JOHN", "DOE", "Town", "2", "100", "60"},
        "\n");
}

std::string door32Socket() {
    return joinLines(
        {"2", "{socket}", "38400", "Board", "1", "ANN LEE", "ann", "100", "60", "1", "1"}, "\n");
}

const StandardErrorCase kCases[] = {
    {"/H= names the socket that is standard error", kConfig, "COM1", "/H={socket}", "DORINFO1.DEF",
     dorInfo(), StandardError::CallersSocket, true},
    {"/H= names a socket, standard error is elsewhere", kConfig, "COM1", "/H={socket}",
     "DORINFO1.DEF", dorInfo(), StandardError::Elsewhere, false},
    {"DOOR32.SYS names the socket that is standard error", kConfig, "COM1", "", "DOOR32.SYS",
     door32Socket(), StandardError::CallersSocket, true},
    {"STDIO drops the drop file's socket", kConfig, "STDIO", "", "DOOR32.SYS", door32Socket(),
     StandardError::CallersSocket, false},
    {"COM0 drops the drop file's socket", kConfig, "COM0", "", "DOOR32.SYS", door32Socket(),
     StandardError::CallersSocket, false},
    {"STDIO, standard error is standard output", kConfig, "STDIO", "", "DORINFO1.DEF", dorInfo(),
     StandardError::StandardOutput, true},
    {"stdio in small letters, standard error is standard output", kConfig, "stdio", "",
     "DORINFO1.DEF", dorInfo(), StandardError::StandardOutput, true},
    {"STDIO with /H=, standard error is standard output", kConfig, "STDIO", "/H={socket}",
     "DORINFO1.DEF", dorInfo(), StandardError::StandardOutput, true},
    {"COM1, standard error is standard output", kConfig, "COM1", "", "DORINFO1.DEF", dorInfo(),
     StandardError::StandardOutput, false},
    {"COM1/F, standard error is standard output", kConfig, "COM1/F", "", "DORINFO1.DEF", dorInfo(),
     StandardError::StandardOutput, false},
    {"a short TARNWELL.DEF with /H=", kShortConfig, "COM1", "/H={socket}", "DORINFO1.DEF",
     dorInfo(), StandardError::CallersSocket, true},
    {"a short TARNWELL.DEF with STDIO", kShortConfig, "STDIO", "", "DORINFO1.DEF", dorInfo(),
     StandardError::StandardOutput, true},
    {"no TARNWELL.DEF, standard error is standard output", "", "", "", "DORINFO1.DEF", dorInfo(),
     StandardError::StandardOutput, false},
    // Start-up stopped before it planned the line: the first look's line
    // stands for it, as it stood for the console.
    {"a short TARNWELL.DEF, DOOR32.SYS names the socket that is standard error", kShortConfig,
     "COM1", "", "DOOR32.SYS", door32Socket(), StandardError::CallersSocket, true},
    {"a short TARNWELL.DEF, STDIO with /H=, standard error is standard output", kShortConfig,
     "STDIO", "/H={socket}", "DORINFO1.DEF", dorInfo(), StandardError::StandardOutput, true},
};

std::string filled(std::string text, const std::string& name, const std::string& value) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        text.replace(at, name.size(), value);
        at += value.size();
    }
    return text;
}

// Standard error pointed at another descriptor while it lives.
class StandardErrorTo {
public:
    explicit StandardErrorTo(int descriptor) : saved_(::dup(STDERR_FILENO)) {
        ::dup2(descriptor, STDERR_FILENO);
    }
    ~StandardErrorTo() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

private:
    int saved_;
};

// The visit as main runs it: its first look at the line, the door, then
// the rule.
bool standardErrorIsTheCallersLine(const StandardErrorCase& c, int socket, int standardError) {
    const std::string handle = std::to_string(socket);
    FakePlatform fake;
    const std::string config = filled(filled(c.config, "{port}", c.port), "DROP", c.dropName);
    if (!c.config.empty()) fake.files.files["TARNWELL.DEF"] = config;
    fake.files.files[c.dropName] = filled(c.drop, "{socket}", handle);
    const std::string tail = filled(c.tail, "{socket}", handle);
    const FirstLook look =
        lookAtTheCallersLine(fake.files, c.config.empty() ? nullptr : &config, tail);
    Door door(fake.platform);
    runDoor(door, {tail});
    const StandardErrorTo redirected(standardError);
    return standardErrorIsCallersLine(door, look);
}

TEST(StandardErrorIsCallersLine, TheSocketOrStandardIoTheCallerIsOn) {
    for (const StandardErrorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        int sockets[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
        const int elsewhere = ::open("/dev/null", O_WRONLY);
        ASSERT_GE(elsewhere, 0);
        const int standardError = c.standardError == StandardError::CallersSocket    ? sockets[0]
                                  : c.standardError == StandardError::StandardOutput ? STDOUT_FILENO
                                                                                     : elsewhere;
        EXPECT_EQ(standardErrorIsTheCallersLine(c, sockets[0], standardError), c.callersLine);
        ::close(elsewhere);
        ::close(sockets[0]);
        ::close(sockets[1]);
    }
}

}  // namespace
}  // namespace tarnwell::testing
