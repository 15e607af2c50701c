#include "serve_bench.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace tarnwell::bench {
namespace {

using namespace std::string_literals;

// Every visit's start and end within this, or it counts as failed.
constexpr auto kVisitBound = std::chrono::seconds(10);

// A program on PATH (systemd-socket-activate is in /usr/bin), or "".
std::string programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string candidate = std::string(folders.substr(0, colon)) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    }
    return "";
}

// A question of the server and what a modern telnet client answers at once.
struct Answer {
    std::string question, reply;
};

// The terminal type given, VT100, is a real one that names no code page, so
// that the server asks the terminal where its cursor is too.
const std::vector<Answer> kAnswers = {
    {"\xff\xfb\x01"s, "\xff\xfd\x01"s},                               // WILL ECHO: DO
    {"\xff\xfb\x03"s, "\xff\xfd\x03"s},                               // WILL SUPPRESS-GO-AHEAD: DO
    {"\xff\xfd\x18"s, "\xff\xfb\x18"s},                               // DO TERMINAL-TYPE: WILL
    {"\xff\xfa\x18\x01\xff\xf0"s, "\xff\xfa\x18\x00VT100\xff\xf0"s},  // SEND: IS VT100
};
// The cursor position question; a UTF-8 terminal reports column 1, then
// column 2 after the one character the server writes between the two.
const std::string kCursorQuestion = "\x1b[6n";

// The answers to the questions that came since the last call, in one write.
class Answerer {
public:
    std::string answer(const std::string& got) {
        std::string replies;
        for (size_t i = 0; i < kAnswers.size(); ++i) {
            for (size_t at; (at = got.find(kAnswers[i].question, from_[i])) != std::string::npos;) {
                from_[i] = at + kAnswers[i].question.size();
                replies += kAnswers[i].reply;
            }
        }
        for (size_t at; (at = got.find(kCursorQuestion, cursorFrom_)) != std::string::npos;) {
            cursorFrom_ = at + kCursorQuestion.size();
            replies += "\x1b[1;" + std::to_string(1 + reports_++ % 2) + "R";
        }
        return replies;
    }

private:
    std::vector<size_t> from_ = std::vector<size_t>(kAnswers.size(), 0);
    size_t cursorFrom_ = 0;
    int reports_ = 0;
};

int connectTo(const sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

// Appends what arrives within the bound; false at the end of the stream,
// on an error or when the bound passed.
bool readMore(int fd, std::string& into, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watch, 1, int(left.count()) + 1) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, size_t(got));
    return true;
}

// Hangs up (the client's end of the stream) and reads until the server's
// end closes too: the door and tarnwell-serve have ended the visit. False
// when that took longer than the bound.
bool hangUp(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + kVisitBound;
    std::string rest;
    while (readMore(fd, rest, deadline)) rest.clear();
    const bool ended = Clock::now() < deadline;
    ::close(fd);
    return ended;
}

}  // namespace

ServeFolders::ServeFolders() {
    char pattern[] = "/tmp/tarnwell-serve-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    base_ = pattern;
    std::error_code error;
    for (const char* folder : {"door", "state", "tmp"}) {
        std::filesystem::create_directory(base_ / folder, error);
    }
    const std::filesystem::path demo = folderOfProgram() + "/demo";
    for (const auto& entry : std::filesystem::directory_iterator(demo, error)) {
        std::filesystem::copy_file(entry.path(), base_ / "door" / entry.path().filename(), error);
    }
    ok_ = !error && std::filesystem::exists(serve()) &&
          std::filesystem::exists(folderOfProgram() + "/tarnwell");
}

ServeFolders::~ServeFolders() {
    std::error_code error;
    if (!base_.empty()) std::filesystem::remove_all(base_, error);
}

std::string ServeFolders::serve() const {
    return folderOfProgram() + "/tarnwell-serve";
}

std::vector<std::string> serveCommand(const ServeFolders& folders, const std::string& guest) {
    return {folders.serve(), "--telnet",      "--guest",
            guest,           "--nodes",       std::to_string(kServeNodes),
            "--state-dir",   folders.state(), folders.door()};
}

int listenOnLoopback(sockaddr_in& address, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

SocketActivation::SocketActivation(const std::vector<std::string>& command,
                                   const std::vector<std::string>& environment) {
    const std::string activate = programOnPath("systemd-socket-activate");
    const int listener = activate.empty() ? -1 : listenOnLoopback(address_, 64);
    if (listener < 0) return;
    std::vector<std::string> argv{activate, "--accept", "--inetd"};
    for (const std::string& variable : environment) argv.push_back("--setenv=" + variable);
    argv.push_back("--");
    argv.insert(argv.end(), command.begin(), command.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        // The listener as descriptor 3, the first that LISTEN_FDS hands on.
        ::dup2(listener, 3);
        ::fcntl(3, F_SETFD, 0);
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) ::dup2(null, fd);
        execute(argv);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
    ::close(listener);
}

SocketActivation::~SocketActivation() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

double connectToTitle(const sockaddr_in& address, TitleClient client) {
    const auto begin = Clock::now();
    const int fd = connectTo(address);
    if (fd < 0) return -1;
    const auto deadline = begin + kVisitBound;
    Answerer answerer;
    std::string got;
    bool arrived = false;
    while (!arrived && readMore(fd, got, deadline)) {
        arrived = got.find(kTitleShown) != std::string::npos;
        if (client != TitleClient::Answering || arrived) continue;
        const std::string replies = answerer.answer(got);
        if (!replies.empty() &&
            ::write(fd, replies.data(), replies.size()) != ssize_t(replies.size())) {
            break;
        }
    }
    const double seconds = secondsSince(begin);
    return hangUp(fd) && arrived ? seconds : -1;
}

double connectToFirstByte(const sockaddr_in& address) {
    const auto begin = Clock::now();
    const int fd = connectTo(address);
    if (fd < 0) return -1;
    std::string got;
    const bool arrived = readMore(fd, got, begin + kVisitBound);
    const double seconds = secondsSince(begin);
    return hangUp(fd) && arrived ? seconds : -1;
}

}  // namespace tarnwell::bench
