#include "serve/door_start.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>

#include "serve/server_error.h"

namespace tarnwell {

namespace {

// The door's process, for the handler that passes signals on; 0 when none.
std::atomic<pid_t> doorPid{0};

void passOn(int signal) {
    const pid_t pid = doorPid.load();
    if (pid > 0) ::kill(pid, signal);
}

constexpr int kPassedSignals[] = {SIGHUP, SIGTERM, SIGINT};

void passSignalsOn() {
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kPassedSignals) ::sigaction(signal, &action, nullptr);
}

// In the child, before exec: signals as a freshly started program has them.
void defaultSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kPassedSignals) ::sigaction(signal, &action, nullptr);
    ::sigaction(SIGPIPE, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The door ends as on a hang-up when tarnwell-serve dies before it (killed,
// or out of memory): its caller is then no one's. Ends the child at once when
// tarnwell-serve is gone already.
void hangUpWhenServerDies(pid_t server) {
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != server) ::_exit(128 + SIGHUP);
}

// The child's side: never returns. A failure before the door runs is
// written to `report` (the errno, then the step) and ends the child.
[[noreturn]] void becomeDoor(const DoorStart& start, pid_t server, int report) {
    defaultSignals();
    hangUpWhenServerDies(server);
    for (int fd : start.inherited) ::fcntl(fd, F_SETFD, 0);
    for (const auto& [name, value] : start.environment) ::setenv(name.c_str(), value.c_str(), 1);
    int reason = 0;
    char step = 'd';
    if (::chdir(start.directory.c_str()) != 0) {
        reason = errno;
    } else {
        std::vector<char*> argv;
        std::string program = start.program;
        argv.push_back(program.data());
        std::vector<std::string> arguments = start.arguments;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(start.program.c_str(), argv.data());
        reason = errno;
        step = 'x';
    }
    char message[1 + sizeof reason];
    message[0] = step;
    std::memcpy(message + 1, &reason, sizeof reason);
    [[maybe_unused]] const ssize_t written = ::write(report, message, sizeof message);
    ::_exit(127);
}

// What the child reported through the pipe; throws for a failed start.
void checkStarted(int report, const DoorStart& start) {
    char message[1 + sizeof(int)];
    ssize_t got;
    do {
        got = ::read(report, message, sizeof message);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof message)) return;  // closed by exec: started
    int reason = 0;
    std::memcpy(&reason, message + 1, sizeof reason);
    if (message[0] == 'd') {
        throw serverError("cannot enter the door directory", start.directory, reason);
    }
    throw serverError("cannot start the door", start.program, reason);
}

int waitForDoor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& path) : path_(path) {
    std::error_code failure;
    std::filesystem::remove_all(path_, failure);
    if (failure) throw serverError("cannot remove what a call left in", path_, failure.value());
    if (::mkdir(path_.c_str(), 0700) != 0) {
        throw serverError("cannot make the folder", path_, errno);
    }
}

PrivateFolder::~PrivateFolder() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
}

std::string PrivateFolder::writeFile(const std::string& name, const std::string& content) {
    const std::string path = path_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw serverError("cannot write", path, errno);
    files_.push_back(path);
    const bool written = ::write(fd, content.data(), content.size()) ==
                         static_cast<ssize_t>(content.size());
    const int reason = errno;
    if (::close(fd) != 0 || !written) {
        throw serverError("cannot write", path, written ? errno : reason);
    }
    return path;
}

std::string PrivateFolder::fileForDoor(const std::string& name) {
    const std::string path = path_ + "/" + name;
    files_.push_back(path);
    return path;
}

int runDoor(const DoorStart& start) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw serverError("cannot make a pipe for", start.program, errno);
    }
    passSignalsOn();
    const pid_t server = ::getpid();
    // Held back until the door's process id is known, so that none is lost.
    sigset_t passed, before;
    sigemptyset(&passed);
    for (int signal : kPassedSignals) sigaddset(&passed, signal);
    ::sigprocmask(SIG_BLOCK, &passed, &before);
    const pid_t pid = ::fork();
    if (pid > 0) doorPid = pid;
    if (pid != 0) ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        const int reason = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw serverError("cannot start a process for", start.program, reason);
    }
    if (pid == 0) {
        ::close(report[0]);
        becomeDoor(start, server, report[1]);
    }
    ::close(report[1]);
    try {
        checkStarted(report[0], start);
    } catch (...) {
        ::close(report[0]);
        waitForDoor(pid);
        doorPid = 0;
        throw;
    }
    ::close(report[0]);
    const int code = waitForDoor(pid);
    doorPid = 0;
    return code;
}

std::string doorBesideThisProgram() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "tarnwell";
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "tarnwell";
}

}  // namespace tarnwell
