/*
 * Starts tarnwell-serve and the programs a caller reaches it through as real child processes in
 * throwaway folders under /tmp, and gives tests ways to type, read what the caller sees and find
 * processes. ServeDirectories supplies the paths, serveCommand and serveEnvironment turn them into
 * a command line and its environment, and the server and client classes fork and exec it. Their
 * destructors end the process and clear away what they made, so a test's folders must outlive the
 * objects that use them. The wait functions poll against a steady-clock deadline and report false
 * when it passes. When another account is to run the programs, openToAll must come before
 * serveCommand, because the program paths are chosen at the time of the call.
 */
#include "serve_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "door_process.h"

namespace tarnwell::testing::serve {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string. The /proc readers rely on this, as a process
// can end between the listing of its folder and the read.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs argv in the child after fork; never returns.
[[noreturn]] void execute(const std::vector<std::string>& command) {
    // execv wants writable char pointers, so they point into a copy that lives until the program
    // is replaced. There is no PATH search: command[0] must be a full path. If execv fails, _exit
    // leaves without flushing the stdio buffers the child inherited from the test.
    std::vector<std::string> copy = command;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Whether a process of group `group` has not ended yet (zombies have).
bool groupRunning(pid_t group) {
    // The group is looked up in /proc because waitpid knows only the test's own children, and a
    // signal 0 to the group would also succeed for zombies.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readWholeFile(entry.path() / "stat");
        // The command name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are counted from the last one. "42 (a) b) S 1 40" gives state S, parent 1 and
        // group 40.
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream rest(stat.substr(end + 1));
        char state = '?';
        pid_t parent = 0, processGroup = 0;
        rest >> state >> parent >> processGroup;
        if (processGroup == group && state != 'Z' && state != 'X') return true;
    }
    return false;
}

// Ends a process group the test started: SIGTERM, which tarnwell-serve passes
// on to its door so that each ends its visit as on a hang-up, then SIGKILL
// for what is still running after 3 seconds.
void endGroup(pid_t pid) {
    // A start that failed leaves -1 here. Negated below, 0 would signal the test's own group and
    // -1 would signal process 1.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    // The leader can be collected only once, so its end is remembered while the rest of the group,
    // such as a door, is still awaited.
    bool reaped = false;
    while (Clock::now() < deadline) {
        if (!reaped) reaped = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (reaped && !groupRunning(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    if (!reaped) ::waitpid(pid, nullptr, 0);
}

}  // namespace

std::string binary(const std::string& name) {
    return std::string(TARNWELL_BINARY_DIR) + "/" + name;
}

// The names are in order of preference: the first name is looked for in all folders before the
// second is tried. The result is a full path, as execute needs, or an empty string when nothing
// was found.
std::string findProgram(const std::vector<std::string>& names) {
    std::vector<std::string> folders{"/usr/bin", "/usr/sbin", "/bin", "/sbin"};
    // Folders from PATH go in front of the fixed four, which remain as a fallback for the sbin
    // folders a plain user's PATH may lack. Each goes to the very front, so PATH=/a:/b is searched
    // as /b, /a, /usr/bin and so on.
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        std::string folder;
        while (std::getline(list, folder, ':')) folders.insert(folders.begin(), folder);
    }
    for (const std::string& name : names) {
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return "";
}

// Each object copies the demo door into a folder of its own, so a test may rewrite TITLE.TXT or
// TARNWELL.DEF without changing the build's files. The copy is flat: copy_file throws on a
// subfolder, so the demo folder must hold plain files.
ServeDirectories::ServeDirectories() {
    char pattern[] = "/tmp/tarnwell-serve-test-XXXXXX";
    base_ = ::mkdtemp(pattern);
    const std::filesystem::path door = base_ / "door";
    std::filesystem::create_directories(door);
    std::filesystem::create_directories(base_ / "state");
    std::filesystem::create_directories(base_ / "tmp");
    const std::filesystem::path demo = std::filesystem::path(TARNWELL_BINARY_DIR) / "demo";
    for (const auto& entry : std::filesystem::directory_iterator(demo)) {
        std::filesystem::copy_file(entry.path(), door / entry.path().filename());
    }
    // These two files stand for a complete demo. ServeFixture::SetUp checks the result, so an
    // unfilled demo folder fails there and not later in the middle of a call.
    made_ = std::filesystem::exists(door / "ELEMENTS.DBF") &&
            std::filesystem::exists(door / "TARNWELL.DEF");
}

// The overload with an error code does not throw, which a destructor must not do.
ServeDirectories::~ServeDirectories() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

// Maps each file name to its full contents, so comparing a snapshot from before a call with one
// from after it shows files added, removed or changed.
std::map<std::string, std::string> ServeDirectories::doorSnapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(door())) {
        files[entry.path().filename().string()] = readWholeFile(entry.path());
    }
    return files;
}

// Collects everything in the temporary folder, and from the nodes folder everything except the
// .LCK files, which stay in place between calls and count only while locked (see heldNodes).
std::vector<std::string> ServeDirectories::leftBehind() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary())) {
        left.push_back(entry.path().string());
    }
    // The nodes folder may not exist yet. With the error code the iterator is then simply empty,
    // where the other form would throw.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(nodes(), missing)) {
        if (entry.path().extension() != ".LCK") left.push_back(entry.path().string());
    }
    return left;
}

// mkdtemp makes the base folder for its owner alone, so another account could not even pass
// through it. The temporary folder gets the mode of /tmp: anyone may write, but only remove their
// own files. The state folder is left as it is; giveStateTo hands that over.
void ServeDirectories::openToAll() const {
    ::chmod(temporary().c_str(), 01777);
    ::chmod(base_.c_str(), 0755);
    ::chmod(door().c_str(), 0755);
    // Copies beside the door can be run by any account, whatever the permissions on the path to
    // the build folder. Once they exist, serveProgram and doorProgram return them in place of the
    // built ones.
    const std::filesystem::path programs = base_ / "bin";
    std::filesystem::create_directories(programs);
    ::chmod(programs.c_str(), 0755);
    for (const char* name : {"tarnwell-serve", "tarnwell"}) {
        std::filesystem::copy_file(binary(name), programs / name,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod((programs / name).c_str(), 0755);
    }
}

// Changing owners needs root. An unknown account leaves everything as it was. Only entries that
// exist now are handed over, and lchown changes a symbolic link itself, not the file it points to.
void ServeDirectories::giveStateTo(const std::string& user) const {
    const passwd* account = ::getpwnam(user.c_str());
    if (account == nullptr) return;
    ::chown(state().c_str(), account->pw_uid, account->pw_gid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state())) {
        ::lchown(entry.path().c_str(), account->pw_uid, account->pw_gid);
    }
}

std::string ServeDirectories::serveProgram() const {
    const std::filesystem::path copy = base_ / "bin" / "tarnwell-serve";
    return std::filesystem::exists(copy) ? copy.string() : binary("tarnwell-serve");
}

std::string ServeDirectories::doorProgram() const {
    const std::filesystem::path copy = base_ / "bin" / "tarnwell";
    // The qualified name is needed because this member hides the free function of the same name.
    return std::filesystem::exists(copy) ? copy.string() : testing::doorProgram(Pauses::Scaled);
}

// The test's options go between --door and --state-dir, and the door directory comes last as the
// one argument without an option name.
std::vector<std::string> serveCommand(const ServeDirectories& directories,
                                      const std::vector<std::string>& options) {
    std::vector<std::string> command{directories.serveProgram(), "--door",
                                     directories.doorProgram()};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"--state-dir", directories.state(), directories.door()});
    return command;
}

// TMPDIR points into the test's own folder, where leftBehind looks for what a call did not clear
// away. The pause scale is passed only when pauses are to be scaled.
std::vector<std::pair<std::string, std::string>> serveEnvironment(
    const ServeDirectories& directories) {
    std::vector<std::pair<std::string, std::string>> environment{
        {"TMPDIR", directories.temporary()}};
    if (scalesPauses(Pauses::Scaled)) environment.emplace_back(kPauseScaleVariable, pauseScale());
    return environment;
}

// telnet.netkit wins where both names are installed. An empty result lets a test skip itself.
std::string telnetProgram() {
    return findProgram({"telnet.netkit", "telnet"});
}

// Items are lines counted from 1: number 11 replaces items[10]. A number outside the file leaves
// it untouched. Only the newline is stripped on reading, so other lines keep a carriage return
// they may have, while the new value is written just as given.
void setDefinitionItem(const ServeDirectories& directories, int number, const std::string& value) {
    const std::string path = directories.door() + "/TARNWELL.DEF";
    std::ifstream in(path);
    std::vector<std::string> items;
    for (std::string line; std::getline(in, line);) items.push_back(line);
    in.close();
    if (number < 1 || static_cast<size_t>(number) > items.size()) return;
    items[static_cast<size_t>(number - 1)] = value;
    // Opening for output empties the file, so every line has to be in memory by now.
    std::ofstream out(path);
    for (const std::string& item : items) out << item << "\n";
}

std::vector<std::string> writeBoxedTitle(const ServeDirectories& directories) {
    // The lines are bytes of code page 437, each 32 wide: a border, 30 columns and a border. In
    // the middle line those are 3 spaces, 19 columns of text and 8 spaces. A hex escape runs on
    // through following hex digits, so a letter from a to f right after one would be swallowed;
    // the t after \x94 ends it.
    const std::vector<std::string> lines{
        "\xc9" + std::string(30, '\xcd') + "\xbb",
        "\xba   Welcome to G\x94teborg        \xba",
        "\xc8" + std::string(30, '\xcd') + "\xbc",
    };
    std::ofstream out(directories.door() + "/TITLE.TXT", std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    // Returned without the line ends, so a test can search for each line in the bytes the caller
    // received.
    return lines;
}

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The port
// is free only at that moment, as the socket is closed before the caller uses the number. 0 means
// that none could be had.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The account is looked up before the fork, so the child has only to switch to it. An unknown
// account or a missing activation program returns before anything is started or any log is made.
SocketActivation::SocketActivation(
    const std::vector<std::string>& command,
    const std::vector<std::pair<std::string, std::string>>& environment, const std::string& user) {
    const passwd* account = user.empty() ? nullptr : ::getpwnam(user.c_str());
    if (!user.empty() && account == nullptr) return;
    const uid_t uid = account != nullptr ? account->pw_uid : ::getuid();
    const gid_t gid = account != nullptr ? account->pw_gid : ::getgid();
    const std::string activate = findProgram({"systemd-socket-activate"});
    if (activate.empty()) return;
    char pattern[] = "/tmp/tarnwell-activate-XXXXXX.log";
    // The 4 is the length of ".log", which mkstemps leaves alone while it fills in the X's before
    // it.
    const int logFd = ::mkstemps(pattern, 4);
    logPath_ = pattern;
    // A port taken between the probe and the listen is tried again.
    for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
        port_ = freePort();
        ::ftruncate(logFd, 0);
        // With --accept every connection gets an instance of its own, and --inetd puts the
        // connection on its standard input and output. Its standard error is still the log opened
        // here, which is where tests look for the server's notes.
        std::vector<std::string> argv{activate, "-l", "127.0.0.1:" + std::to_string(port_),
                                      "--accept", "--inetd"};
        // The instances get only what --setenv names, as a unit's Environment=.
        for (const auto& [name, value] : environment)
            argv.push_back("--setenv=" + name + "=" + value);
        // Ends the activator's own options, so that those of the command, such as --telnet, are
        // not taken for them.
        argv.push_back("--");
        argv.insert(argv.end(), command.begin(), command.end());
        pid_ = ::fork();
        // Both child and parent set the group. Whichever runs first, the group exists before the
        // parent can signal it.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
            // The order matters: after setuid to a plain user the process may no longer change its
            // groups. A failure ends the child, which the parent notices below as an activator
            // that ended before it listened.
            if (account != nullptr &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
                ::_exit(126);
            }
            execute(argv);
        }
        ::setpgid(pid_, pid_);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            if (log().find("Listening on") != std::string::npos) {
                listening_ = true;
                break;
            }
            // The activator ended early, for example because the port was taken. It is collected
            // now, so pid_ must not be signalled any more: the number may go to another process.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!listening_) {
            endGroup(pid_);
            pid_ = -1;
        }
    }
    ::close(logFd);
}

// The group holds the activator and the instances it started, so running calls end too before
// their log is removed.
SocketActivation::~SocketActivation() {
    endGroup(pid_);
    if (!logPath_.empty()) ::unlink(logPath_.c_str());
}

std::string SocketActivation::log() const {
    return readWholeFile(logPath_);
}

// forkpty gives the child a terminal of 80 by 25 as its controlling terminal and its standard
// streams. With utf8 set the client's output is taken as UTF-8, otherwise as code page 437.
PtyClient::PtyClient(const std::vector<std::string>& command, bool utf8,
                     const std::vector<std::pair<std::string, std::string>>& environment)
    : utf8_(utf8) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        ::setenv("TERM", "xterm", 1);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        execute(command);
    }
    // With a blocking write, type could wait for a client that is itself waiting for its output to
    // be read. Non-blocking, the write returns and type can read in between.
    if (master_ >= 0) ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyClient::~PtyClient() {
    // Once ended_ is set the process has been collected and its number may belong to another, so
    // it is signalled only before that.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

// Waits up to the given time and then makes one read of at most 4096 bytes. Failed reads are
// passed over, as a terminal whose client has gone gives an error on Linux; the callers learn of
// the end through waitpid.
void PtyClient::pump(std::chrono::milliseconds wait) {
    pollfd watch{master_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    const std::string_view piece(buffer, static_cast<size_t>(got));
    bytes_.append(piece);
    // bytes_ keeps the output as it came, while the screen is fed code page 437. pending_ is a
    // member because a read can end in the middle of a multi-byte character.
    if (utf8_) {
        screen_.feed(utf8ToCp437(piece, pending_));
    } else {
        screen_.feed(piece);
    }
}

// Looks at both the screen and the raw bytes: the screen holds text put together by cursor
// movements, the bytes hold text that has since been erased or scrolled away. The client's end
// does not stop the wait, since output may still be unread.
bool PtyClient::waitForText(std::string_view text, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        if (screen_.dump().find(text) != std::string::npos ||
            bytes_.find(text) != std::string::npos) {
            return true;
        }
        if (Clock::now() >= deadline) return false;
        pump(std::chrono::milliseconds(20));
        if (!ended_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
    }
}

void PtyClient::type(std::string_view bytes) {
    // The wait is bounded by kServeTimeout; what has not been written by then is dropped without a
    // report. A short write is continued: if 4 of 10 bytes were taken, the last 6 are offered
    // next.
    const auto deadline = Clock::now() + kServeTimeout;
    while (!bytes.empty() && Clock::now() < deadline) {
        const ssize_t put = ::write(master_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<size_t>(put));
        } else {
            pump(std::chrono::milliseconds(5));
        }
    }
}

bool PtyClient::waitForEnd(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!ended_ && Clock::now() < deadline) {
        // Output is read while waiting, because a client blocked on a full terminal would not get
        // as far as its end.
        pump(std::chrono::milliseconds(20));
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
    }
    return ended_;
}

namespace {

// A word for sh: in single quotes, each quote written as '\''.
std::string shellWord(const std::string& word) {
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

}  // namespace

// The server socket lies in a folder of its own, so a tmux session the developer has open is not
// touched. Without tmux, socket_ stays empty and the destructor has nothing to do.
TmuxClient::TmuxClient(const std::vector<std::string>& command) {
    if (findProgram({"tmux"}).empty()) return;
    char pattern[] = "/tmp/tarnwell-tmux-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    socket_ = std::string(pattern) + "/socket";
    std::string line;
    // Two shells read this line, so it is quoted twice: word by word for the shell in which tmux
    // runs it, then as a whole below for the shell of popen.
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + shellWord(word);
    tmux("new-session -d -x 80 -y 25 -s caller " + shellWord(line));
    // The arguments reach the shell as they are, so it runs the echo as well and prints the status
    // of has-session. Output that begins with 0 means the session is there; a command that ended
    // at once leaves no session.
    started_ = tmux("has-session -t caller; echo $?").rfind("0", 0) == 0;
}

TmuxClient::~TmuxClient() {
    if (socket_.empty()) return;
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(socket_).parent_path(), ignored);
}

// The arguments are not quoted here, so callers must pass variable text through shellWord. The
// locale and -u make tmux use UTF-8, and -f /dev/null keeps the user's configuration out.
std::string TmuxClient::tmux(const std::string& arguments) const {
    const std::string command = "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -S " +
                                shellWord(socket_) + " " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

std::string TmuxClient::screen() const {
    return tmux("capture-pane -p -t caller");
}

bool TmuxClient::waitForText(std::string_view text, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        if (screen().find(text) != std::string::npos) return true;
        if (Clock::now() >= deadline) return false;
        // Each look starts a shell and a tmux process, which is costly next to the other polls
        // here; hence the longer sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TmuxClient::typeLine(const std::string& text) {
    // With -l the text is typed as it stands, so a name such as "Enter" is not taken for a key.
    // The real Enter key follows in a call of its own, and empty text sends just that.
    if (!text.empty()) tmux("send-keys -t caller -l " + shellWord(text));
    tmux("send-keys -t caller Enter");
}

// One pipe is the program's standard input, the other takes both its output and its errors. A note
// written to standard error therefore shows up in seen(), just as it would on the caller's screen
// under --stdio.
PipedServe::PipedServe(const std::vector<std::string>& command) {
    const std::string scale = scalesPauses(Pauses::Scaled) ? pauseScale() : "";
    int keys[2], screen[2];
    if (::pipe(keys) != 0) return;
    if (::pipe(screen) != 0) {
        ::close(keys[0]);
        ::close(keys[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(keys[0], 0);
        ::dup2(screen[1], 1);
        ::dup2(screen[1], 2);
        // The child must not keep keys[1]: while it held the writing end of its own input, it
        // would not see the end of input when the test hangs up.
        for (int fd : {keys[0], keys[1], screen[0], screen[1]}) ::close(fd);
        if (!scale.empty()) ::setenv(kPauseScaleVariable, scale.c_str(), 1);
        execute(command);
    }
    ::close(keys[0]);
    ::close(screen[1]);
    // The parent keeps one end of each pipe. As it has closed its copy of screen[1], a read
    // returns 0 once the last process writing to the screen is gone.
    keys_ = keys[1];
    screen_ = screen[0];
}

// As endGroup does: SIGTERM, which tarnwell-serve passes on to its door so
// that the visit ends as on a hang-up and the call's folder goes, then
// SIGKILL for what still runs after 3 seconds.
PipedServe::~PipedServe() {
    hangUp();
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGTERM);
        if (!waitForEnd(std::chrono::seconds(3))) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (screen_ >= 0) ::close(screen_);
}

// The write blocks while the pipe is full, so this is meant for short input such as key presses.
bool PipedServe::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(keys_, bytes.data(), bytes.size());
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// seen_ grows over all calls and is not cleared, so text that came earlier matches at once.
// Waiting for text that does not come, as the tests do with "never", collects everything until the
// pipe closes or the time is up.
bool PipedServe::readUntil(std::string_view text, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (seen_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        pollfd watch{screen_, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(screen_, buffer, sizeof buffer);
        if (got <= 0) return seen_.find(text) != std::string::npos;
        seen_.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void PipedServe::hangUp() {
    if (keys_ >= 0) ::close(keys_);
    // Marks the end as closed, so that the destructor can hang up again without closing a
    // descriptor that has since been given out anew.
    keys_ = -1;
}

bool PipedServe::waitForEnd(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    // A failed fork leaves pid_ at -1, for which waitpid would collect any child of the test;
    // hence the check.
    while (!ended_ && pid_ > 0 && Clock::now() < deadline) {
        ended_ = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ended_;
}

// The search goes on one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& piece) {
    size_t found = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++found;
    }
    return found;
}

// The whole log is read again on each round and must hold the text at least the given number of
// times, counted from its start. For a second call's line a test has to ask for 2.
bool waitForLog(const SocketActivation& activation, const std::string& text, size_t times,
                std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (occurrences(activation.log(), text) < times) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Both macros only return from this function. A derived SetUp that calls it must check IsSkipped()
// and HasFatalFailure() before going on, as the code page tests do.
void ServeFixture::SetUp() {
    ASSERT_TRUE(directories.made());
    if (findProgram({"systemd-socket-activate"}).empty()) {
        GTEST_SKIP() << "systemd-socket-activate is missing (Debian package systemd)";
    }
}

std::unique_ptr<SocketActivation> ServeFixture::activate(const std::vector<std::string>& options,
                                                         const std::string& user) {
    auto activation = std::make_unique<SocketActivation>(serveCommand(directories, options),
                                                         serveEnvironment(directories), user);
    // An ASSERT cannot be used in a function that returns a value. The pointer is therefore
    // returned even after a failed start, and the test checks listening() itself.
    EXPECT_TRUE(activation->listening()) << activation->log();
    return activation;
}

int connectTo(int port) {
    // Close-on-exec keeps programs the test starts later from inheriting the connection. Such a
    // copy would hold it open after the test closed its own, and the server would see no hang-up.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Appends to received and searches all of it, including what earlier calls left there. A test that
// waits for the same prompt again must clear the string first.
bool readUntilText(int fd, std::string_view text, std::string& received,
                   std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (received.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return received.find(text) != std::string::npos;
        received.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Throws away whatever still arrives. A reset connection counts as closed just like an orderly
// end.
bool readUntilClosed(int fd, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0) continue;
        char buffer[4096];
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

// Reads while it writes, which keeps the peer from stalling on a full connection and shows when it
// has closed. What is read here is discarded, so output a test wants to check must be read before
// the next write.
bool writeAll(int fd, std::string_view bytes, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!bytes.empty()) {
        if (Clock::now() >= deadline) return false;
        pollfd watch[1]{{fd, POLLIN | POLLOUT, 0}};
        if (::poll(watch, 1, 20) <= 0) continue;
        if (watch[0].revents & POLLIN) {
            char buffer[4096];
            if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0) return false;
        }
        if (watch[0].revents & (POLLERR | POLLHUP)) return false;
        if (watch[0].revents & POLLOUT) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // would end the whole test program. EAGAIN only means that the buffer is full for now,
            // and the loop tries again.
            const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno != EAGAIN) return false;
            if (put > 0) bytes.remove_prefix(static_cast<size_t>(put));
        }
    }
    return true;
}

}  // namespace tarnwell::testing::serve

namespace tarnwell::testing::serve {

// A node counts as held when another process has its .LCK file locked; the mere file says nothing.
// A lock obtained here is given back by the close right after it. A missing folder holds no nodes.
int heldNodes(const std::string& folder) {
    int held = 0;
    if (!std::filesystem::exists(folder)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".LCK") continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ++held;
        ::close(fd);
    }
    return held;
}

namespace {

// The executable and the command line of a process; empty when it is gone.
std::string executableOf(pid_t pid) {
    // A process that has gone, or whose link this user may not read, gives an empty path through
    // the error code and no exception.
    std::error_code gone;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", gone).string();
}

// The kernel separates the arguments by zero bytes, so a text searched for here has to lie within
// one argument.
std::string commandLineOf(pid_t pid) {
    return readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
}

// The state letter and the parent of a process, from /proc/PID/stat.
std::pair<char, pid_t> stateOf(pid_t pid) {
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    // No ')' means that the process is gone. running() takes the '?' returned here for an ended
    // process.
    if (end == std::string::npos) return {'?', 0};
    std::istringstream rest(stat.substr(end + 1));
    char state = '?';
    pid_t parent = 0;
    rest >> state >> parent;
    return {state, parent};
}

std::vector<pid_t> processesWhere(const std::function<bool(pid_t)>& wanted) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        // Ended processes are sorted out first, so a zombie its parent has not collected is not
        // reported.
        if (running(pid) && wanted(pid)) found.push_back(pid);
    }
    return found;
}

}  // namespace

// The program must be the full path with links resolved, as /proc/PID/exe shows it; a script would
// appear under its interpreter. The argument may be any part of the command line, such as a path
// only this test uses.
std::vector<pid_t> processesOf(const std::string& program, const std::string& argument) {
    return processesWhere([&](pid_t pid) {
        return executableOf(pid) == program &&
               commandLineOf(pid).find(argument) != std::string::npos;
    });
}

std::vector<pid_t> childrenOf(pid_t parent, const std::string& program) {
    return processesWhere(
        [&](pid_t pid) { return stateOf(pid).second == parent && executableOf(pid) == program; });
}

bool running(pid_t pid) {
    const char state = stateOf(pid).first;
    return state != '?' && state != 'Z' && state != 'X';
}

// Works for processes that are not children of the test, such as a door started by the server, for
// which waitpid cannot be used. A zombie counts as ended.
bool waitForEnd(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (running(pid)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// setUp may stop at any step. failure() then tells why, and the destructor removes just what had
// been made by then.
SshServer::SshServer(const std::string& forceCommand, const std::string& temporaryFolder) {
    running_ = setUp(forceCommand, temporaryFolder);
}

// The command's output is added to setup.log, so folder_ must exist before the first call. On
// failure the message carries the whole log, with the output of earlier commands too.
bool SshServer::run(const std::string& command) {
    if (std::system((command + " >>'" + (folder_ / "setup.log").string() + "' 2>&1").c_str()) ==
        0) {
        return true;
    }
    failure_ = "failed: " + command + "\n" + readWholeFile(folder_ / "setup.log");
    return false;
}

bool SshServer::setUp(const std::string& forceCommand, const std::string& temporaryFolder) {
    const std::string sshd = findProgram({"sshd"});
    const std::string keygen = findProgram({"ssh-keygen"});
    const std::string useradd = findProgram({"useradd"});
    // All that is needed is checked before the folder and the account are made, so a test that
    // skips itself here leaves nothing behind.
    if (sshd.empty() || keygen.empty() || findProgram({"ssh"}).empty() || useradd.empty()) {
        failure_ = "OpenSSH (openssh-server, openssh-client) or useradd is missing";
        return false;
    }
    if (::geteuid() != 0) {
        failure_ = "the SSH test makes an account: needs root";
        return false;
    }
    char pattern[] = "/tmp/tarnwell-sshd-XXXXXX";
    // mkdtemp gives access to the owner alone. The mode is widened because sshd reads
    // authorized_keys with the rights of the account that logs in.
    folder_ = ::mkdtemp(pattern);
    ::chmod(folder_.c_str(), 0755);
    // Part of the process number keeps two test programs running at once from normally sharing an
    // account: 123456 gives twserve23456, at most 12 characters.
    user_ = "twserve" + std::to_string(::getpid() % 100000);
    const std::string folder = folder_.string();
    // '*': no password, but not a locked account, which sshd would refuse.
    if (!run(useradd + " -M -d /nonexistent -s /bin/sh -p '*' " + user_)) return false;
    // Set only after useradd succeeded, so the destructor does not delete an account this object
    // did not make.
    userMade_ = true;
    if (!run(keygen + " -q -t ed25519 -N '' -f " + folder + "/host_key") ||
        !run(keygen + " -q -t ed25519 -N '' -f " + folder + "/user_key") ||
        !run("cp " + folder + "/user_key.pub " + folder + "/authorized_keys") ||
        !run("chmod 644 " + folder + "/authorized_keys")) {
        return false;
    }
    ::mkdir("/run/sshd", 0755);  // the privilege separation folder Debian's package makes
    port_ = freePort();
    const std::string config = folder + "/sshd_config";
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // sshd reads it. StrictModes is off because the keys lie below /tmp, which everyone may write
    // to and sshd would refuse. ForceCommand runs the server for this account whatever the client
    // asks for.
    std::ofstream(config) << "Port " << port_ << "\n"
                          << "ListenAddress 127.0.0.1\n"
                          << "HostKey " << folder << "/host_key\n"
                          << "PidFile " << folder << "/sshd.pid\n"
                          << "AuthorizedKeysFile " << folder << "/authorized_keys\n"
                          << "StrictModes no\n"
                          << "UsePAM no\n"
                          << "PasswordAuthentication no\n"
                          << "KbdInteractiveAuthentication no\n"
                          << "PubkeyAuthentication yes\n"
                          << "PermitRootLogin no\n"
                          << "AllowUsers " << user_ << "\n"
                          << "AllowTcpForwarding no\n"
                          << "X11Forwarding no\n"
                          << "PrintMotd no\n"
                          << "PrintLastLog no\n"
                          << "SetEnv TMPDIR=" << temporaryFolder << "\n"
                          << "Match User " << user_ << "\n"
                          << "    ForceCommand " << forceCommand << "\n";
    // Lets sshd check the configuration first, so a mistake in it is reported with sshd's own
    // message at once.
    if (!run(sshd + " -t -f " + config)) return false;
    const std::string log = folder + "/sshd.log";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // -D keeps sshd in the foreground, so pid_ stays the number of the server itself, and -e
        // sends its messages to the log file.
        execute({sshd, "-D", "-e", "-f", config});
    }
    ::setpgid(pid_, pid_);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        const int fd = connectTo(port_);
        if (fd >= 0) {
            std::string banner;
            // An accepted connection is not enough; sshd counts as up once it has sent its banner.
            const bool spoke = readUntilText(fd, "SSH-2.0", banner, std::chrono::seconds(2));
            ::close(fd);
            if (spoke) return true;
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    failure_ = "sshd did not come up: " + readWholeFile(log);
    return false;
}

// The result is for TmuxClient and starts with the full path. The user's own ssh settings and
// known hosts are kept out, as the host key is new for each server. BatchMode makes ssh fail where
// it would otherwise ask a question, and IdentitiesOnly keeps it to the key given here.
std::vector<std::string> SshServer::clientCommand() const {
    return {findProgram({"ssh"}),
            "-t",
            "-F",
            "/dev/null",
            "-i",
            (folder_ / "user_key").string(),
            "-p",
            std::to_string(port_),
            "-o",
            "StrictHostKeyChecking=no",
            "-o",
            "UserKnownHostsFile=/dev/null",
            "-o",
            "BatchMode=yes",
            "-o",
            "IdentitiesOnly=yes",
            "-o",
            "LogLevel=ERROR",
            user_ + "@127.0.0.1"};
}

std::string SshServer::log() const {
    return readWholeFile(folder_ / "sshd.log");
}

// The account's processes (a door still ending) are this test's: each is
// ended by its id before the account goes.
void SshServer::endUsersProcesses() {
    const passwd* account = ::getpwnam(user_.c_str());
    if (account == nullptr) return;
    const uid_t uid = account->pw_uid;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The list is made afresh each round, since a process may start another while it ends. With 50
    // ms a round, the first 50 rounds give about 2.5 seconds for SIGTERM to work; after that
    // SIGKILL is sent until the 5 seconds are over.
    for (int round = 0; Clock::now() < deadline; ++round) {
        std::vector<pid_t> left;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            struct stat status {};
            if (::stat(entry.path().c_str(), &status) == 0 && status.st_uid == uid) {
                left.push_back(std::stoi(name));
            }
        }
        if (left.empty()) return;
        for (pid_t pid : left) ::kill(pid, round < 50 ? SIGTERM : SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SshServer::~SshServer() {
    // sshd goes first, so that no new login can start a process after the sweep below. A command
    // on a terminal has a session of its own, which the signal to sshd's group does not reach.
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (userMade_) {
        endUsersProcesses();
        const std::string userdel = findProgram({"userdel"});
        std::system((userdel + " -f " + user_ + " >/dev/null 2>&1").c_str());
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace tarnwell::testing::serve

namespace tarnwell::testing::serve {

int connectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string haproxyProgram() {
    return findProgram({"haproxy"});
}

namespace {

// Whether a socket listens on 127.0.0.1:port, from /proc/net/tcp (local
// address 0100007F:port in hexadecimal, state 0A).
bool listeningOn(int port) {
    char local[32];
    // The port is written as four hexadecimal digits: 8080 gives "0100007F:1F90". Reading the
    // table makes no connection, so the probe itself does not show up as a call.
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::istringstream table(readWholeFile("/proc/net/tcp"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address == local && state == "0A") return true;
    }
    return false;
}

// The search goes on after the inserted value, so a value that contains the mark is not replaced
// again and the loop ends.
std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace

Balancer::Balancer(const std::string& configuration) {
    const std::string haproxy = haproxyProgram();
    if (haproxy.empty()) {
        failure_ = "haproxy is missing (Debian package haproxy)";
        return;
    }
    char pattern[] = "/tmp/tarnwell-haproxy-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    const std::string file = (folder_ / "haproxy.cfg").string();
    const std::string log = (folder_ / "haproxy.log").string();
    // A port taken between the probe and the bind is tried again.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        port_ = freePort();
        std::ofstream(file) << replaced(configuration, "@PORT@", std::to_string(port_));
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // -db keeps haproxy in the foreground, so pid_ stays its own number and its messages
            // go to the log.
            execute({haproxy, "-db", "-f", file});
        }
        ::setpgid(pid_, pid_);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        // Drops the message of an earlier attempt, so that a later success leaves no failure text.
        failure_.clear();
        while (Clock::now() < deadline && !running_) {
            running_ = listeningOn(port_);
            if (!running_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                // Already collected by waitpid, so endGroup below must get -1 and do nothing.
                pid_ = -1;
                break;
            }
            if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!running_) {
            endGroup(pid_);
            pid_ = -1;
            failure_ = "haproxy did not come up: " + readWholeFile(log);
        }
    }
}

Balancer::~Balancer() {
    endGroup(pid_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string Balancer::log() const {
    return readWholeFile(folder_ / "haproxy.log");
}

}  // namespace tarnwell::testing::serve
