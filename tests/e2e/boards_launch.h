// What a board does to start the door, for the end-to-end tests of the
// board line modes: a node directory holding the demo database, TARNWELL.DEF
// and the drop file; the built door started in it as a child process with
// the caller's line as its standard input/output or as an inherited socket;
// the caller's side read with a deadline. In a namespace of its own, apart
// from the other end-to-end tests' helpers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/test_door.h"

namespace tarnwell::testing::boards {

// Generous: only there so that a door that never ends fails the test
// instead of hanging it.
constexpr auto kBound = std::chrono::seconds(30);

// A fresh node directory with the demo's files and database, removed again
// at the end of the test.
class NodeDirectory {
public:
    NodeDirectory() {
        char pattern[] = "/tmp/tarnwell-boards-XXXXXX";
        path_ = ::mkdtemp(pattern);
        const std::filesystem::path demo =
            std::filesystem::path(TARNWELL_TEST_DATA) / ".." / ".." / "examples" / "demo";
        for (const auto& entry : std::filesystem::directory_iterator(demo)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".SCR" || extension == ".LAY" ||
                entry.path().filename() == "TITLE.TXT" ||
                entry.path().filename() == "ELEMENTS.DEF") {
                std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
            }
        }
        const std::string bin = TARNWELL_BINARY_DIR;
        const std::string command =
            "'" + bin + "/tarnwell-makedb' --index-any-case 'NAME=" + file("ELEM_NM.NDX") +
            "' --index-any-case 'SYMBOL=" + file("ELEM_SY.NDX") + "' '" +
            (demo / "elements.csv").string() + "' '" + file("ELEMENTS.DBF") + "' >/dev/null";
        made_ = std::system(command.c_str()) == 0;
    }
    ~NodeDirectory() { std::filesystem::remove_all(path_); }

    bool made() const { return made_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    // TARNWELL.DEF for the demo database with the given drop file and port.
    void writeConfig(const std::string& dropFile, const std::string& port) const {
        write("TARNWELL.DEF", "Sue\nSysop\n" + dropFile + "\n" + port +
                                  "\nTelnet Test Board\nELEMENTS.DEF\nTITLE.TXT\n2\nMENU.SCR\n"
                                  "LAYOUT.LAY\n5\n30\n0\n");
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

// Lines joined with LF, as boards on Linux write them.
inline std::string lfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The door as the board's child process.
class ChildDoor {
public:
    // Forks; the child runs `prepare` (descriptor set-up, in the child),
    // changes to `directory` and executes the door (e2e/test_door.h) with
    // `arguments`.
    ChildDoor(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
              const std::function<void()>& prepare, Pauses pauses = Pauses::Scaled) {
        const std::string binary = doorProgram(pauses);
        const std::string scale = scalesPauses(pauses) ? pauseScale() : "";
        std::vector<std::string> args{binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            prepare();
            if (::chdir(directory.c_str()) != 0) ::_exit(120);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::setenv("TERM", "xterm", 1);
            if (!scale.empty()) ::setenv(kPauseScaleVariable, scale.c_str(), 1);
            ::execv(binary.c_str(), argv.data());
            ::_exit(121);
        }
    }
    ~ChildDoor() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    void signal(int signalNumber) const { ::kill(pid_, signalNumber); }
    // The wait status once the door has ended, or nothing when it did not end
    // within `bound`.
    std::optional<int> waitForEnd(std::chrono::steady_clock::duration bound = kBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline bool endedWithCodeZero(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// In the child: standard input and output (and error) on `fd`.
inline void standardIoOn(int fd) {
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
}

// Reads from `fd` into `sink` until `done` holds, the other end closes, or
// the bound runs out. True when `done` held.
inline bool readUntil(int fd, const std::function<void(std::string_view)>& sink,
                      const std::function<bool()>& done,
                      std::chrono::steady_clock::duration bound = kBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return done();
        sink(std::string_view(buffer, static_cast<size_t>(got)));
    }
    return true;
}

}  // namespace tarnwell::testing::boards
