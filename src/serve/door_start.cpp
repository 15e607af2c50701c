#include "serve/door_start.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>

#include "serve/server_error.h"

namespace tarnwell {

namespace {

// The door's process, for the handler that passes signals on; 0 when none.
std::atomic<pid_t> doorPid{0};

// Runs as a signal handler, so it keeps to an atomic load and kill.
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

// The stack the child runs on until it becomes the door: mapped, so that
// only the pages it touches (one or two) cost anything.
class ChildStack {
public:
    ChildStack()
        : base_(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0)) {}
    ~ChildStack() {
        if (base_ != MAP_FAILED) ::munmap(base_, kSize);
    }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;
    bool ok() const { return base_ != MAP_FAILED; }
    // Where the stack starts: it grows down.
    void* top() const { return static_cast<char*>(base_) + kSize; }

private:
    static constexpr size_t kSize = 64 * 1024;
    void* base_;
};

// The door's command line and environment, made before the child is: the
// child shares the server's memory until it runs the door, and may not
// allocate.
struct Prepared {
    explicit Prepared(const DoorStart& door);
    const DoorStart& start;
    pid_t server = ::getpid();
    std::vector<std::string> strings;  // the environment's NAME=VALUE texts
    std::vector<char*> argv, envp;
    ChildStack stack;
    // Written by the child when the door could not be started ('d' the
    // directory, 'x' the program; 0 started) and the errno.
    char failedStep = 0;
    int reason = 0;
};

// The server's environment with start.environment added or replaced, in the
// order setenv(3) would leave it.
std::vector<std::string> doorEnvironment(const DoorStart& start) {
    std::vector<std::string> texts;
    for (char** variable = environ; *variable != nullptr; ++variable) texts.emplace_back(*variable);
    for (const auto& [name, value] : start.environment) {
        const std::string prefix = name + "=";
        const auto same = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.compare(0, prefix.size(), prefix) == 0;
        });
        const std::string text = prefix + value;
        if (same != texts.end()) {
            *same = text;
        } else {
            texts.push_back(text);
        }
    }
    return texts;
}

Prepared::Prepared(const DoorStart& door) : start(door), strings(doorEnvironment(door)) {
    argv.push_back(const_cast<char*>(start.program.c_str()));
    for (const std::string& argument : start.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    for (std::string& text : strings) envp.push_back(text.data());
    envp.push_back(nullptr);
}

// The child's side, on its own stack in the server's memory: system calls
// alone (no allocation, no sanitizer's bookkeeping), then the door, or the
// failed step noted and the child ended. Signals as a freshly started
// program has them; the door ends as on a hang-up when tarnwell-serve dies
// before it (killed, or out of memory): its caller is then no one's; the
// child ends at once when tarnwell-serve is gone already.
__attribute__((no_sanitize("address", "undefined"))) int becomeDoor(void* context) {
    Prepared& door = *static_cast<Prepared*>(context);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kPassedSignals) ::sigaction(signal, &action, nullptr);
    ::sigaction(SIGPIPE, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != door.server) ::_exit(128 + SIGHUP);
    for (int fd : door.start.inherited) ::fcntl(fd, F_SETFD, 0);
    if (::chdir(door.start.directory.c_str()) != 0) {
        door.reason = errno;
        door.failedStep = 'd';
    } else {
        ::execve(door.argv[0], door.argv.data(), door.envp.data());
        door.reason = errno;
        door.failedStep = 'x';
    }
    ::_exit(127);
}

// The door as a child that shares the server's memory until it runs the
// door (the server waits meanwhile): nothing of the server is copied for a
// process that at once becomes another program. Its process id, or -1 with
// errno; when it is back, the child runs the door or has ended (see
// checkStarted).
pid_t startChild(Prepared& door) {
    if (!door.stack.ok()) return -1;
    const pid_t pid =
        ::clone(becomeDoor, door.stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &door);
    if (pid > 0) doorPid = pid;
    return pid;
}

// What the child noted; throws for a failed start.
void checkStarted(const Prepared& door) {
    if (door.failedStep == 'd') {
        throw serverError("cannot enter the door directory", door.start.directory, door.reason);
    }
    if (door.failedStep != 0) {
        throw serverError("cannot start the door", door.start.program, door.reason);
    }
}

// A door that exits with 3 gives 3; one ended by SIGTERM, signal 15, gives 143. A waitpid failure
// other than an interruption gives 1.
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
    // The files go first, as rmdir removes only an empty folder.
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
}

std::string PrivateFolder::writeFile(const std::string& name, const std::string& content) {
    const std::string path = path_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw serverError("cannot write", path, errno);
    files_.push_back(path);
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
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
    Prepared door(start);
    passSignalsOn();
    // Held back until the door's process id is known, so that none is lost.
    sigset_t passed, before;
    sigemptyset(&passed);
    for (int signal : kPassedSignals) sigaddset(&passed, signal);
    ::sigprocmask(SIG_BLOCK, &passed, &before);
    const pid_t pid = startChild(door);
    const int reason = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) throw serverError("cannot start a process for", start.program, reason);
    try {
        checkStarted(door);
    } catch (...) {
        waitForDoor(pid);
        doorPid = 0;
        throw;
    }
    const int code = waitForDoor(pid);
    doorPid = 0;
    return code;
}

std::string doorBesideThisProgram() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "tarnwell";
    std::string path(self, static_cast<size_t>(length));
    // The slash is kept: /usr/bin/tarnwell-serve becomes /usr/bin/tarnwell.
    return path.substr(0, path.rfind('/') + 1) + "tarnwell";
}

}  // namespace tarnwell
