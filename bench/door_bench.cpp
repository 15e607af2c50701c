// The door as a caller meets it, over loopback TCP connections with the
// door's own socket defaults (Nagle's algorithm on, as a board leaves it):
//   start-up      from the fork of the door to the first byte the caller
//                 gets, against the same for sh -c 'echo x' on such a socket
//   Enter         from the caller's Enter at the search menu to the last
//                 byte of the menu shown again, against a process that
//                 answers a byte with the same bytes in one write
// A start is a few milliseconds and a round trip a few tens of
// microseconds, both at the mercy of the scheduler on a shared machine: the
// start-up takes at least kStartupRepeats pairs, and each repeat of the
// Enter is the median of kRoundTripsPerRepeat round trips on each side.
// The door and the demo database are the ones built beside this program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "bench_table.h"

namespace tarnwell::bench {
namespace {

constexpr int kDoorSocket = 9;  // the socket's number in the door, named in DOOR32.SYS
constexpr int kBoundMilliseconds = 10000;
constexpr int kStartupRepeats = 41;
constexpr int kRoundTripsPerRepeat = 15;
const std::string kTitlePrompt = "<Press enter to continue>";

// A loopback connection: the caller's end (closed on exec) and the board's
// end, which a child inherits.
struct Connection {
    int caller = -1;
    int board = -1;
    ~Connection() {
        if (caller >= 0) ::close(caller);
        if (board >= 0) ::close(board);
    }
};

class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address_), length) == 0 &&
              ::listen(fd_, 4) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) == 0;
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connect(Connection& connection) {
        if (!ok_) return false;
        connection.caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(connection.caller, reinterpret_cast<sockaddr*>(&address_),
                      sizeof address_) != 0) {
            return false;
        }
        connection.board = ::accept(fd_, nullptr, nullptr);
        return connection.board >= 0;
    }

private:
    int fd_ = -1;
    sockaddr_in address_{};
    bool ok_ = false;
};

// A node directory with the demo's files, TARNWELL.DEF naming DOOR32.SYS and
// the socket; removed at the end.
class Node {
public:
    Node() {
        char pattern[] = "/tmp/tarnwell-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        path_ = pattern;
        const std::filesystem::path demo = folderOfProgram() + "/demo";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(demo, error)) {
            std::filesystem::copy_file(entry.path(), path_ / entry.path().filename(), error);
        }
        std::ifstream config(demo / "TARNWELL.DEF");
        std::string line, text;
        for (int number = 1; std::getline(config, line); ++number) {
            if (number == 3) line = "DOOR32.SYS";
            if (number == 4) line = "COM1";
            text += line + "\n";
        }
        std::ofstream(path_ / "TARNWELL.DEF") << text;
        std::ofstream(path_ / "DOOR32.SYS")
            << "2\n" << kDoorSocket << "\n38400\nBench BBS\n1\nJane Caller\njane\n100\n60\n1\n1\n";
        ok_ = !error && std::filesystem::exists(folderOfProgram() + "/tarnwell");
    }
    ~Node() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    bool ok() const { return ok_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// Starts `program` with the board's end of the connection as descriptor 9
// (the door) or as standard output (a plain program).
pid_t start(const Node& node, const std::vector<std::string>& argv, int board, bool door) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (::chdir(node.path().c_str()) != 0) _exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(door ? null : board, 1);
    ::dup2(null, 2);
    if (door) ::dup2(board, kDoorSocket);
    ::setsid();
    execute(argv);
}

void stop(pid_t child) {
    if (child <= 0) return;
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Reads what arrives within `milliseconds`; false on end of file or error.
bool readSome(int fd, std::string& into, int milliseconds) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, milliseconds) <= 0) return true;
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, size_t(got));
    return true;
}

// Reads until `count` bytes arrived in all, within the bound.
bool readCount(int fd, std::string& into, size_t count) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMilliseconds);
    while (into.size() < count) {
        if (Clock::now() > deadline || !readSome(fd, into, 100)) return false;
    }
    return true;
}

// Reads until nothing more came for `quietMilliseconds`.
bool readUntilQuiet(int fd, std::string& into, int quietMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMilliseconds);
    for (size_t before = size_t(-1); before != into.size();) {
        before = into.size();
        if (Clock::now() > deadline || !readSome(fd, into, quietMilliseconds)) return false;
    }
    return true;
}

bool readUntilText(int fd, std::string& into, const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMilliseconds);
    while (into.find(text) == std::string::npos) {
        if (Clock::now() > deadline || !readSome(fd, into, 100)) return false;
    }
    return true;
}

std::vector<std::string> doorArguments() {
    return {folderOfProgram() + "/tarnwell", "1", "/RAW"};
}

// Seconds from the fork to the first byte, or a negative number.
double firstByte(const Node& node, Listener& listener, const std::vector<std::string>& argv,
                 bool door) {
    Connection connection;
    if (!listener.connect(connection)) return -1;
    const auto begin = Clock::now();
    const pid_t child = start(node, argv, connection.board, door);
    ::close(connection.board);
    connection.board = -1;
    std::string got;
    const bool arrived = readCount(connection.caller, got, 1);
    const double seconds = secondsSince(begin);
    if (door) {
        stop(child);
    } else {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return arrived ? seconds : -1;
}

void measureStartup(Table& table, const Node& node, int repeats) {
    Listener listener;
    const std::vector<std::string> shell = {"/bin/sh", "-c", "echo x"};
    bool ok = true;
    firstByte(node, listener, doorArguments(), true);  // the files into the page cache
    firstByte(node, listener, shell, false);
    const Paired p = measurePaired(
        std::max(repeats, kStartupRepeats),
        [&] {
            const double s = firstByte(node, listener, shell, false);
            ok = ok && s > 0;
            return s;
        },
        [&] {
            const double s = firstByte(node, listener, doorArguments(), true);
            ok = ok && s > 0;
            return s;
        });
    if (!ok) {
        table.failed("start-up to first byte", "demo", "no byte arrived", "<= 1.50x sh -c echo");
        return;
    }
    table.add("start-up to first byte", "demo", format("%.2f ms", p.work * 1e3),
              format("%.2f ms sh -c echo", p.baseline * 1e3), p.ratio, "<= 1.50x sh -c echo",
              p.ratio <= 1.5);
}

// Answers every byte it reads with `reply` in one write, until end of file
// (its copies of the callers' ends closed, so that the bench's close ends it).
pid_t startEcho(int board, const std::string& reply, std::initializer_list<int> callers) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    for (int caller : callers) ::close(caller);
    char byte;
    while (::read(board, &byte, 1) == 1) {
        if (::write(board, reply.data(), reply.size()) != ssize_t(reply.size())) break;
    }
    _exit(0);
}

// Seconds from the caller's Enter to the `count`th byte of the answer, or a
// negative number.
double roundTrip(int caller, size_t count, std::string& got) {
    got.clear();
    const auto begin = Clock::now();
    if (::write(caller, "\r", 1) != 1 || !readCount(caller, got, count)) return -1;
    return secondsSince(begin);
}

// The median of kRoundTripsPerRepeat round trips, or a negative number when
// one failed or did not bring `expected` (when it is given).
double roundTrips(int caller, const std::string& menu, bool checkBytes) {
    std::vector<double> seconds;
    std::string got;
    for (int i = 0; i < kRoundTripsPerRepeat; ++i) {
        const double s = roundTrip(caller, menu.size(), got);
        if (s <= 0 || (checkBytes && got != menu)) return -1;
        seconds.push_back(s);
    }
    return median(seconds);
}

void measureEnter(Table& table, const Node& node, int repeats) {
    const std::string goal = "<= 2.00x one write";
    Listener listener;
    Connection door;
    if (!listener.connect(door)) return table.failed("Enter to last byte", "menu", "no socket", goal);
    const pid_t doorChild = start(node, doorArguments(), door.board, true);
    ::close(door.board);
    door.board = -1;
    std::string shown, menu;
    // The title, its pause and prompt; then the menu, and the menu again.
    bool ok = readUntilText(door.caller, shown, kTitlePrompt) && ::write(door.caller, "\r", 1) == 1 &&
              readUntilQuiet(door.caller, shown, 500) && ::write(door.caller, "\r", 1) == 1 &&
              readUntilQuiet(door.caller, menu, 500) && !menu.empty();
    Connection echo;
    pid_t echoChild = -1;
    if (ok && listener.connect(echo)) {
        echoChild = startEcho(echo.board, menu, {echo.caller, door.caller});
        ::close(echo.board);
        echo.board = -1;
    }
    ok = ok && echoChild > 0;
    const Paired p = ok ? measurePaired(
                              repeats,
                              [&] {
                                  const double s = roundTrips(echo.caller, menu, false);
                                  ok = ok && s > 0;
                                  return s;
                              },
                              [&] {
                                  const double s = roundTrips(door.caller, menu, true);
                                  ok = ok && s > 0;
                                  return s;
                              })
                        : Paired{};
    stop(doorChild);
    ::close(echo.caller);
    echo.caller = -1;
    if (echoChild > 0) ::waitpid(echoChild, nullptr, 0);
    if (!ok) return table.failed("Enter to last byte", "menu", "the menu did not come back", goal);
    table.add("Enter to last byte", "menu", format("%.3f ms", p.work * 1e3),
              format("%.3f ms ", p.baseline * 1e3) + std::to_string(menu.size()) + " B one write",
              p.ratio, goal, p.ratio <= 2.0);
}

}  // namespace

void measureDoor(Table& table, int repeats) {
    const Node node;
    if (!node.ok()) {
        table.failed("door visit", "demo", "no tarnwell or demo beside the bench", "-");
        return;
    }
    ::signal(SIGPIPE, SIG_IGN);
    measureStartup(table, node, repeats);
    measureEnter(table, node, repeats);
}

}  // namespace tarnwell::bench
