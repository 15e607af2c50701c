/*
 * Runs the door as a child process on pseudo-terminals and records what it writes. The constructor
 * makes a temporary directory and opens the terminals; start() then forks and executes the program
 * in that directory. The wait functions call pump() repeatedly, which reads the masters into the
 * raw byte strings and the two screens and notes the child's exit in exitStatus_, the state that
 * ends every wait. Output is taken in only during such calls, so the screens stand still between
 * them. The user, the environment and the pauses must be chosen before start().
 */
#include "e2e/door_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/cp437.h"

namespace tarnwell::testing {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::chrono::milliseconds kPollSlice{20};

[[noreturn]] void setupFailed(const std::string& what) {
    throw std::runtime_error("door set-up: " + what + ": " + std::strerror(errno));
}

// F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) setupFailed("O_NONBLOCK");
}

// A pty pair; both ends close on exec, the master does not block.
void openPseudoTerminal(int& master, int& slave, std::string& slavePath) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) setupFailed("posix_openpt");
    // The slave cannot be opened until its master has been unlocked, so this comes before the open
    // below.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) setupFailed("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) setupFailed("ptsname_r");
    slavePath = name;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) setupFailed("open " + slavePath);
    // Only the master is changed. The flag belongs to the open terminal end, and the door inherits
    // the sysop's slave, so setting it there would alter the door's own reads.
    setNonBlocking(master);
}

// Takes the descriptor by reference and leaves -1, which means "not open" throughout the class; a
// second call, such as the destructor's after hangUp(), does nothing.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is waiting without blocking; false when nothing was read.
bool readAvailable(int fd, std::string& into) {
    bool any = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return any;  // EAGAIN, or EIO once no slave is open
    }
}

// The descriptor does not block, so a write may take only part of the bytes or none. The deadline
// covers the whole text and is not renewed by progress, and no output is read meanwhile.
void writeAll(int fd, std::string_view bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kDoorTimeout;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<size_t>(put));
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) setupFailed("write to the door");
        if (std::chrono::steady_clock::now() > deadline) setupFailed("write to the door timed out");
        // Sleeps until the line has room, at most 20 ms. The result is not needed, because the
        // loop tries the write again either way.
        pollfd watch{fd, POLLOUT, 0};
        ::poll(&watch, 1, static_cast<int>(kPollSlice.count()));
    }
}

// Length of the UTF-8 sequence a lead byte begins; 0 for a byte that cannot
// begin one.
size_t sequenceLength(unsigned char lead) {
    // Each mask keeps the marker bits of a lead byte: 0xE2 & 0xF0 is 0xE0, so 3. Continuation
    // bytes, 0x80 to 0xBF, match no line and give 0.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

std::string utf8ToCp437(std::string_view utf8, std::string& pending) {
    std::string text = pending + std::string(utf8);
    pending.clear();
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = sequenceLength(lead);
        if (length == 1) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        // A read may end inside a character: with E2 94 at the end, i + 3 passes the size, so both
        // bytes wait in `pending` and go in front of the next call's text.
        if (i + length > text.size()) {
            pending = text.substr(i);
            break;
        }
        // Keeps the payload bits of the lead, then adds six per continuation byte. For E2 94 80
        // the mask is 0x7F >> 3 = 0x0F, and the value goes 0x2, 0x94, 0x2500.
        char32_t codePoint = lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Only the lead byte is dropped, so the byte that broke the sequence is looked at again on
        // its own: C3 41 gives '?' and then 'A'.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        const auto byte = unicodeToCp437(codePoint);
        out += byte ? static_cast<char>(*byte) : '?';
        i += length;
    }
    return out;
}

std::string sysopScreenTextAfter(std::string_view sysopBytes, size_t length, int row, int column,
                                 int textLength) {
    // Replays the output from its beginning on a fresh screen, leaving the live one untouched. A
    // character cut in two by `length` stays in the local `pending` and is not drawn.
    VtermScreen screen(kRows, kColumns);
    std::string pending;
    screen.feed(utf8ToCp437(sysopBytes.substr(0, length), pending));
    return screen.text(row, column, textLength);
}

DoorProcess::DoorProcess(SysopConsole console)
    : callerScreen_(kRows, kColumns), sysopScreen_(kRows, kColumns) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwell-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the directory's name is known only after
    // the call.
    if (::mkdtemp(pattern.data()) == nullptr) setupFailed("mkdtemp");
    directory_ = pattern;
    openTerminals(console);
}

DoorProcess::~DoorProcess() {
    // A door already reaped is left alone, since the system may have given its process id to
    // another process.
    if (pid_ > 0 && !exitStatus_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    closeFd(callerMaster_);
    closeFd(callerSlave_);
    closeFd(sysopMaster_);
    closeFd(sysopSlave_);
    // The overloads with an error code do not throw, so a failed removal cannot escape from the
    // destructor.
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    if (!directory_.empty()) std::filesystem::remove(standardErrorPath(), ignored);
}

// A sibling of the door's directory, not a file in it, which is why the destructor removes it
// separately.
std::string DoorProcess::standardErrorPath() const { return directory_ + ".stderr"; }

std::string DoorProcess::standardError() const {
    std::ifstream in(standardErrorPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DoorProcess::pathOf(std::string_view name) const {
    return directory_ + "/" + std::string(name);
}

bool DoorProcess::fileExists(std::string_view name) const {
    return std::filesystem::exists(pathOf(name));
}

// A missing file reads as an empty string; fileExists() tells it from an empty one.
std::string DoorProcess::readFile(std::string_view name) const {
    std::ifstream in(pathOf(name), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void DoorProcess::writeFile(std::string_view name, std::string_view contents) {
    std::ofstream out(pathOf(name), std::ios::binary);
    out << contents;
    if (!out) setupFailed("write " + std::string(name));
}

void DoorProcess::openTerminals(SysopConsole console) {
    openPseudoTerminal(callerMaster_, callerSlave_, callerSlavePath_);
    // Raw, so that the door's bytes arrive as sent and the caller's as typed.
    termios modes{};
    if (::tcgetattr(callerMaster_, &modes) != 0) setupFailed("tcgetattr");
    ::cfmakeraw(&modes);
    if (::tcsetattr(callerMaster_, TCSANOW, &modes) != 0) setupFailed("tcsetattr");

    // The sysop descriptors stay -1 here, and the other methods take that as the sign of a
    // headless door.
    if (console == SysopConsole::Headless) return;
    std::string sysopPath;
    openPseudoTerminal(sysopMaster_, sysopSlave_, sysopPath);
    // The size is set before the door starts, so its first query finds the same 25 by 80 that
    // sysopScreen_ has.
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    if (::ioctl(sysopMaster_, TIOCSWINSZ, &size) != 0) setupFailed("TIOCSWINSZ");
}

void DoorProcess::runAsUser(uid_t user, gid_t group) {
    if (pid_ > 0) throw std::logic_error("runAsUser after start");
    // The door opens the caller's line by its path, under the new user's rights, so the slave must
    // admit that user.
    if (::chmod(callerSlavePath_.c_str(), 0666) != 0) setupFailed("chmod " + callerSlavePath_);
    user_ = std::make_pair(user, group);
}

void DoorProcess::start(const std::vector<std::string>& arguments) {
    // pid_ keeps its value after the door ends, so one object serves for one run.
    if (pid_ > 0) throw std::logic_error("the door was started already");
    std::string binary = doorProgram(pauses_);
    // Checked before the fork, so a missing program is reported here by name and not as exit code
    // 127 from the child.
    if (::access(binary.c_str(), X_OK) != 0) setupFailed(binary);
    if (user_) {
        // The other user may not reach the build folder (a checkout in a
        // private temporary folder): the door runs from a copy beside its files.
        const std::string copy = directory_ + "/tarnwell.bin";
        std::error_code error;
        std::filesystem::copy_file(binary, copy,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error || ::chmod(copy.c_str(), 0755) != 0) setupFailed("copy " + copy);
        binary = copy;
    }

    // Everything the child needs is built before the fork.
    std::vector<std::string> argumentTexts{binary};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    // The environment is built from nothing, so the variables of the shell that runs the tests do
    // not reach the door, apart from the sanitizer options passed on below.
    std::vector<std::string> environmentTexts{
        "PATH=/usr/bin:/bin",
        "HOME=" + directory_,
        "LANG=C.UTF-8",
        std::string("TERM=") + (sysopMaster_ >= 0 ? "xterm-256color" : "dumb"),
        "TARNWELL_COM1=" + callerSlavePath_,
        "TARNWELL_COM2=" + callerSlavePath_,
    };
    if (scalesPauses(pauses_)) {
        environmentTexts.push_back(std::string(kPauseScaleVariable) + "=" + pauseScale());
    }
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(passed)) {
            environmentTexts.push_back(std::string(passed) + "=" + value);
        }
    }
    // Applied last, so a test's value replaces the harness's, and the later of two settings for
    // one name wins. The "=" in the prefix keeps TARNWELL_COM1 from matching a name such as
    // TARNWELL_COM10.
    for (const auto& [name, value] : environment_) {
        const std::string prefix = name + "=";
        std::erase_if(environmentTexts,
                      [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
        environmentTexts.push_back(prefix + value);
    }
    // These pointers lead into the strings of the two vectors above, which must not change from
    // here until the exec.
    std::vector<char*> argv, envp;
    for (auto& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (auto& text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    const int console = sysopSlave_ >= 0 ? sysopSlave_ : ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (console < 0) setupFailed("open /dev/null");
    // Headless: what the door writes to standard error is kept.
    const int errorFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int errors =
        sysopSlave_ >= 0 ? -1 : ::open(standardErrorPath().c_str(), errorFlags, 0666);

    // The child makes system calls only, up to the exec: a test may start
    // doors from many threads, and a lock another thread held at the fork
    // (the allocator's, AddressSanitizer's) is never released in the child.
    pid_ = ::fork();
    if (pid_ < 0) setupFailed("fork");
    if (pid_ == 0) {
        ::setsid();
        // A terminal can become the controlling one only for a session leader that has none yet,
        // hence setsid() first.
        if (sysopSlave_ >= 0) ::ioctl(console, TIOCSCTTY, 0);
        // dup2 makes copies without the close-on-exec flag, so these three survive the exec while
        // the harness's own descriptors close.
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(console, fd);
        if (errors >= 0) ::dup2(errors, STDERR_FILENO);
        // The order matters: once setuid has given up root, changing the groups would be refused.
        // Exit codes 125, 126 and 127 tell a failed change of user, a failed chdir and a failed
        // exec apart.
        if (user_ && (::setgroups(0, nullptr) != 0 || ::setgid(user_->second) != 0 ||
                      ::setuid(user_->first) != 0)) {
            ::_exit(125);
        }
        if (::chdir(directory_.c_str()) != 0) ::_exit(126);
        // Started as a board starts it: Ctrl-C not ignored, whatever the
        // test runner ignores.
        ::signal(SIGINT, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The sysop's slave stays open in the test; only the descriptor for /dev/null was opened for
    // the child alone.
    if (console != sysopSlave_) ::close(console);
    if (errors >= 0) ::close(errors);
}

bool DoorProcess::readCaller() {
    if (callerMaster_ < 0) return false;
    std::string got;
    if (!readAvailable(callerMaster_, got)) return false;
    callerBytes_ += got;
    callerScreen_.feed(got);
    return true;
}

bool DoorProcess::readSysop() {
    if (sysopMaster_ < 0) return false;
    std::string got;
    if (!readAvailable(sysopMaster_, got)) return false;
    sysopBytes_ += got;
    // The screen takes code page 437 while the raw bytes stay UTF-8; sysopPartial_ carries a split
    // character to the next read.
    sysopScreen_.feed(utf8ToCp437(got, sysopPartial_));
    return true;
}

void DoorProcess::reap() {
    if (pid_ <= 0 || exitStatus_) return;
    int status = 0;
    // With WNOHANG the call returns 0 while the door still runs, and exitStatus_ stays empty.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return;
    // An exit code is kept as it is, and a signal is added to 128: a door ended by SIGKILL (9)
    // gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void DoorProcess::pump(std::chrono::milliseconds wait) {
    pollfd watch[2];
    nfds_t count = 0;
    for (int fd : {callerMaster_, sysopMaster_}) {
        if (fd >= 0) watch[count++] = pollfd{fd, POLLIN, 0};
    }
    // Returns early when output arrives. After the exit there is nothing to wait for, so the poll
    // is skipped.
    if (!exitStatus_) ::poll(watch, count, static_cast<int>(wait.count()));
    readCaller();
    readSysop();
    // Comes after the reads, so a door may write and end between the two; the loop below collects
    // that last output.
    reap();
    if (exitStatus_) {
        // The test holds the slaves open, so what the door wrote before it
        // ended is still waiting on the masters.
        while (readCaller() || readSysop()) {
        }
    }
}

bool DoorProcess::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A first pass without waiting lets a condition that is already met, or is met by output
    // already there, succeed at once.
    pump(std::chrono::milliseconds(0));
    while (!condition()) {
        // The condition is tested once more, because exit or time-out does not mean it failed.
        if (exitStatus_ || std::chrono::steady_clock::now() >= deadline) return condition();
        pump(kPollSlice);
    }
    return true;
}

bool DoorProcess::waitForCallerText(std::string_view text, std::chrono::milliseconds timeout) {
    // Searches the whole screen as it stands, so text left from an earlier step matches at once.
    return waitUntil([&] { return callerScreen_.dump().find(text) != std::string::npos; }, timeout);
}

bool DoorProcess::waitForSysopText(std::string_view text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return sysopScreen_.dump().find(text) != std::string::npos; }, timeout);
}

bool DoorProcess::waitForCallerBytes(std::string_view bytes, std::chrono::milliseconds timeout) {
    // callerBytes_ is never cleared, so bytes received before this call count too.
    return waitUntil([&] { return callerBytes_.find(bytes) != std::string::npos; }, timeout);
}

void DoorProcess::sendToCaller(std::string_view bytes) {
    if (callerMaster_ < 0) throw std::logic_error("sendToCaller after hangUp");
    writeAll(callerMaster_, bytes);
}

void DoorProcess::sendToCallerReading(std::string_view bytes) {
    if (callerMaster_ < 0) throw std::logic_error("sendToCallerReading after hangUp");
    // The time-out runs from the last byte the line took: a long flood may
    // take a while, but a door that stopped reading must not stall the test.
    auto deadline = std::chrono::steady_clock::now() + kDoorTimeout;
    while (!bytes.empty()) {
        const ssize_t put = ::write(callerMaster_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<size_t>(put));
            deadline = std::chrono::steady_clock::now() + kDoorTimeout;
            // Reading after each piece the line accepts drains the door's echo, so neither side
            // waits on a full buffer.
            pump(std::chrono::milliseconds(0));
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) setupFailed("write to the door");
        if (exitStatus_ || std::chrono::steady_clock::now() > deadline) {
            setupFailed("write to the door timed out");
        }
        pump(kPollSlice);
    }
}

void DoorProcess::typeOnConsole(std::string_view bytes) {
    if (sysopMaster_ < 0) throw std::logic_error("typeOnConsole without a sysop terminal");
    writeAll(sysopMaster_, bytes);
}

void DoorProcess::hangUp() {
    // Takes what has already arrived, which would be lost once the master is closed.
    readCaller();
    closeFd(callerMaster_);
}

std::optional<int> DoorProcess::waitForExit(std::chrono::milliseconds timeout) {
    // The result can be ignored: exitStatus_ is still empty if the time ran out.
    waitUntil([&] { return exitStatus_.has_value(); }, timeout);
    return exitStatus_;
}

}  // namespace tarnwell::testing
