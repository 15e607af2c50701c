// Callers who sit at a prompt, as a door server that many boards share holds
// them: kIdleCallers telnet connections over loopback, each served by its own
// tarnwell-serve --nodes 250 (as systemd's socket activation starts one per
// connection, the connection on standard input and output), each at the
// demo's search menu, nobody typing. Over kIdleWindow the bench reads what
// the tarnwell-serve processes and their doors cost from /proc:
//   CPU        the run time of all their threads (schedstat), per caller
//              and second, against the goal of 2 % of one core for all
//   wake-ups   the times their threads were put on a processor (schedstat's
//              third figure), per caller and second, against 4
//   PSS        the proportional set size of a serve and its door
//              (smaps_rollup), per caller; reported, no goal
// The programs and the demo are the ones built beside this program.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve_bench.h"

namespace tarnwell::bench {
namespace {

constexpr auto kIdleWindow = std::chrono::seconds(5);
// After the last caller has the menu: time for every door to settle in its wait.
constexpr auto kSettle = std::chrono::seconds(1);
// Every caller at the menu within this, or the row fails.
constexpr auto kArrivalBound = std::chrono::seconds(90);
constexpr double kCpuGoalPerCaller = 0.1e-3;  // seconds of CPU a second: 2 % of a core for 200
constexpr double kWakeupGoalPerCaller = 4;
const std::string kMenuPrompt = "or Q to exit)";

// The client's answers to the offers of echo and suppress-go-ahead, sent
// at once: a telnet client in character mode asks for both.
const std::string kTelnetAnswers = "\xff\xfd\x01\xff\xfd\x03";

// One caller: the client's end of the connection and the tarnwell-serve
// that serves it.
struct IdleCaller {
    int fd = -1;
    pid_t serve = -1;
    std::string got;
    bool atTitle = false;
    bool atMenu = false;
};

// tarnwell-serve on the server's end of a connection, as inetd starts it.
pid_t startServe(const ServeFolders& folders, int connection) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::dup2(connection, 0);
    ::dup2(connection, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::setsid();
    ::setenv("TMPDIR", folders.temporary().c_str(), 1);
    execute(serveCommand(folders, "Idle Caller"));
}

bool connectCaller(const ServeFolders& folders, int listener, const sockaddr_in& address,
                   IdleCaller& caller) {
    caller.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller.fd < 0 ||
        ::connect(caller.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (server < 0) return false;
    caller.serve = startServe(folders, server);
    ::close(server);
    return caller.serve > 0 && ::write(caller.fd, kTelnetAnswers.data(), kTelnetAnswers.size()) ==
                                   ssize_t(kTelnetAnswers.size());
}

// Takes what arrived for one caller: Enter once the title asks for it, and
// the caller is at the menu once its prompt has come.
void takeArrived(IdleCaller& caller) {
    char buffer[16384];
    const ssize_t got = ::read(caller.fd, buffer, sizeof buffer);
    if (got <= 0) return;
    caller.got.append(buffer, size_t(got));
    if (!caller.atTitle && caller.got.find(kTitlePrompt) != std::string::npos) {
        caller.atTitle = true;
        caller.got.clear();
        if (::write(caller.fd, "\r", 1) != 1) return;
    } else if (caller.atTitle && caller.got.find(kMenuPrompt) != std::string::npos) {
        caller.atMenu = true;
    }
    if (caller.got.size() > 65536) caller.got.erase(0, caller.got.size() - 1024);
}

// Reads until every caller is at the menu, within kArrivalBound.
bool bringToMenu(std::vector<IdleCaller>& callers) {
    const auto deadline = Clock::now() + kArrivalBound;
    for (;;) {
        std::vector<pollfd> watch;
        std::vector<IdleCaller*> waiting;
        for (IdleCaller& caller : callers) {
            if (caller.atMenu) continue;
            watch.push_back({caller.fd, POLLIN, 0});
            waiting.push_back(&caller);
        }
        if (watch.empty()) return true;
        if (Clock::now() > deadline) return false;
        if (::poll(watch.data(), watch.size(), 200) < 0) return false;
        for (size_t i = 0; i < watch.size(); ++i) {
            if (watch[i].revents & (POLLHUP | POLLERR)) return false;
            if (watch[i].revents & POLLIN) takeArrived(*waiting[i]);
        }
    }
}

// The child of each of `parents`, by the parent field of /proc/N/stat.
std::map<pid_t, pid_t> childrenOf(const std::vector<pid_t>& parents) {
    std::map<pid_t, bool> wanted;
    for (pid_t parent : parents) wanted[parent] = true;
    std::map<pid_t, pid_t> children;  // parent -> child
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (wanted.count(parent) != 0) children[parent] = pid;
    }
    ::closedir(proc);
    return children;
}

struct Usage {
    double cpuSeconds = 0;
    double wakeups = 0;
    bool known = true;
};

// The run time and the times put on a processor of every thread of `pid`.
void addUsage(pid_t pid, Usage& usage) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr) {
        usage.known = false;
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double runNanoseconds = 0, waitNanoseconds = 0, timesRun = 0;
        if (!(schedstat >> runNanoseconds >> waitNanoseconds >> timesRun)) {
            usage.known = false;
            continue;
        }
        usage.cpuSeconds += runNanoseconds * 1e-9;
        usage.wakeups += timesRun;
    }
    ::closedir(folder);
}

Usage usageOf(const std::vector<pid_t>& pids) {
    Usage usage;
    for (pid_t pid : pids) addUsage(pid, usage);
    return usage;
}

// The proportional set size in KiB; -1 when unknown.
long pssKib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

void endCallers(std::vector<IdleCaller>& callers) {
    // A hang-up ends each visit; a serve that outlives the bound is stopped.
    for (IdleCaller& caller : callers) {
        if (caller.fd >= 0) ::close(caller.fd);
        caller.fd = -1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (IdleCaller& caller : callers) {
        if (caller.serve <= 0) continue;
        int status = 0;
        while (::waitpid(caller.serve, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(-caller.serve, SIGKILL);
                ::waitpid(caller.serve, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void reportIdle(Table& table, const Usage& before, const Usage& after, double seconds,
                long servePss, long doorPss) {
    const std::string rows = std::to_string(kIdleCallers);
    const double cpu = (after.cpuSeconds - before.cpuSeconds) / kIdleCallers / seconds;
    const double wakeups = (after.wakeups - before.wakeups) / kIdleCallers / seconds;
    table.add("waiting at a prompt", rows, format("%.4f ms CPU/s", cpu * 1e3),
              format("all: %.2f %% of a core", cpu * kIdleCallers * 100), cpu / kCpuGoalPerCaller,
              "<= 0.1 ms/s each (2 %)", cpu <= kCpuGoalPerCaller);
    table.add("waiting at a prompt", rows, format("%.2f wake-ups/s", wakeups),
              format("all: %.0f wake-ups/s", wakeups * kIdleCallers),
              wakeups / kWakeupGoalPerCaller, "<= 4 /s each", wakeups <= kWakeupGoalPerCaller);
    table.report("waiting at a prompt", rows,
                 format("%.0f KiB PSS", double(servePss + doorPss) / kIdleCallers),
                 format("door %.0f KiB + ", double(doorPss) / kIdleCallers) +
                     format("serve %.0f KiB", double(servePss) / kIdleCallers));
}

}  // namespace

void measureIdleCallers(Table& table, const ServeFolders& folders,
                        const std::function<void()>& whileWaiting) {
    const std::string rows = std::to_string(kIdleCallers);
    const std::string goal = "<= 0.1 ms/s, 4 wake-ups/s each";
    sockaddr_in address{};
    const int listener = listenOnLoopback(address, kIdleCallers);
    std::vector<IdleCaller> callers(kIdleCallers);
    bool ok = listener >= 0;
    for (IdleCaller& caller : callers) {
        if (!ok) break;
        ok = connectCaller(folders, listener, address, caller);
    }
    if (listener >= 0) ::close(listener);
    ok = ok && bringToMenu(callers);
    std::vector<pid_t> serves, doors;
    for (const IdleCaller& caller : callers) serves.push_back(caller.serve);
    if (ok) {
        std::this_thread::sleep_for(kSettle);
        const std::map<pid_t, pid_t> children = childrenOf(serves);
        for (const auto& entry : children) doors.push_back(entry.second);
        ok = doors.size() == callers.size();
    }
    if (!ok) {
        endCallers(callers);
        return table.failed("waiting at a prompt", rows, "not every caller reached the menu", goal);
    }
    std::vector<pid_t> all = serves;
    all.insert(all.end(), doors.begin(), doors.end());
    const Usage before = usageOf(all);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kIdleWindow);
    const Usage after = usageOf(all);
    const double seconds = secondsSince(start);
    long servePss = 0, doorPss = 0;
    for (pid_t pid : serves) servePss += pssKib(pid);
    for (pid_t pid : doors) doorPss += pssKib(pid);
    if (whileWaiting) whileWaiting();
    endCallers(callers);
    if (!before.known || !after.known) {
        return table.failed("waiting at a prompt", rows, "no /proc/PID/task/*/schedstat", goal);
    }
    reportIdle(table, before, after, seconds, servePss, doorPss);
}

}  // namespace tarnwell::bench
