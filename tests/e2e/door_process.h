// The built door (the one e2e/test_door.h says), run as a board runs it: in
// a directory of its own, the caller's line a pseudo-terminal named by
// TARNWELL_COM1 and TARNWELL_COM2, and the sysop's console either a second
// pseudo-terminal of 80x25 (so that the door draws its screen with curses)
// or /dev/null (headless).
//
// The test holds the master side of both terminals. Everything the door
// writes is kept as raw bytes and fed into a VtermScreen, so tests check what
// the caller and the sysop see. Every wait is bounded: a door that hangs
// fails the test instead of stopping it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/test_door.h"
#include "support/vterm_screen.h"

namespace tarnwell::testing {

// Long enough for a slow machine, short enough that a hung door shows up.
inline constexpr std::chrono::milliseconds kDoorTimeout{10000};

// Terminal: the console is a pseudo-terminal and the door draws on it.
// Headless: the door's standard input and output are /dev/null, its standard
// error a file the test reads (standardError).
enum class SysopConsole { Terminal, Headless };

class DoorProcess {
public:
    // Makes the door's directory and opens the terminals. A failure to set
    // up throws, which fails the test.
    explicit DoorProcess(SysopConsole console);
    // Kills the door if it still runs and removes its directory.
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    // The door's directory (absolute) and a file in it.
    const std::string& directory() const { return directory_; }
    std::string pathOf(std::string_view name) const;
    bool fileExists(std::string_view name) const;
    std::string readFile(std::string_view name) const;
    void writeFile(std::string_view name, std::string_view contents);

    // Runs the door as another user (before start; needs root): for faults
    // that file permissions make, which do not bite on root. The caller's
    // line is opened to everybody, the sysop's console is inherited.
    void runAsUser(uid_t user, gid_t group);

    // Sets a variable of the door's environment (before start), in place of
    // the one the harness gives (TARNWELL_COM1, ...).
    void setEnvironment(std::string name, std::string value) {
        environment_.emplace_back(std::move(name), std::move(value));
    }

    // Runs build/tarnwell at its real pauses (before start), in place of
    // the tests' door with its pauses shortened (e2e/test_door.h): for a
    // test that needs a pause's length.
    void realPauses() { pauses_ = Pauses::Real; }

    // Starts the door in the directory with the command line given (without
    // the program name). Once only.
    void start(const std::vector<std::string>& arguments = {});

    // Pumps output until the condition holds, the door has exited and all
    // its output is read, or the timeout passes. Returns the condition's
    // last value.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = kDoorTimeout);
    // The text anywhere on the screen, as rendered (rows are not joined).
    bool waitForCallerText(std::string_view text, std::chrono::milliseconds timeout = kDoorTimeout);
    bool waitForSysopText(std::string_view text, std::chrono::milliseconds timeout = kDoorTimeout);
    // The bytes anywhere in what the caller's line received.
    bool waitForCallerBytes(std::string_view bytes,
                            std::chrono::milliseconds timeout = kDoorTimeout);

    // Bytes typed by the caller, and keys typed on the sysop's console (F9 is
    // ESC [20~). The console one needs SysopConsole::Terminal.
    void sendToCaller(std::string_view bytes);
    void typeOnConsole(std::string_view bytes);
    // Bytes typed by the caller, written as the line takes them while the
    // door's output is read meanwhile: a flood larger than the terminal's
    // buffers would otherwise stall on the door's echo.
    void sendToCallerReading(std::string_view bytes);
    // Closes the test's side of the caller's line: the door sees carrier
    // lost. Output sent to the line afterwards is lost.
    void hangUp();
    bool hungUp() const { return callerMaster_ < 0; }

    // Pumps output until the door ends; its exit code (128 + signal number
    // when killed), or nothing when it still runs after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kDoorTimeout);
    bool exited() const { return exitStatus_.has_value(); }
    // The door's process id once started (-1 before), e.g. for /proc.
    pid_t pid() const { return pid_; }

    // What a headless door wrote to standard error so far.
    std::string standardError() const;

    const VtermScreen& callerScreen() const { return callerScreen_; }
    const VtermScreen& sysopScreen() const { return sysopScreen_; }
    // Everything received so far, byte for byte. The sysop's bytes are UTF-8
    // as the terminal got them.
    const std::string& callerBytes() const { return callerBytes_; }
    const std::string& sysopBytes() const { return sysopBytes_; }

private:
    void openTerminals(SysopConsole console);
    // Reads what is waiting on the masters, waiting at most `wait` for it,
    // and notes the door's exit.
    void pump(std::chrono::milliseconds wait);
    bool readCaller();
    bool readSysop();
    void reap();
    std::string standardErrorPath() const;

    std::string directory_;
    std::string callerSlavePath_;
    int callerMaster_ = -1;
    int callerSlave_ = -1;  // held so that the master reads no hang-up before the door opens it
    int sysopMaster_ = -1;
    int sysopSlave_ = -1;
    pid_t pid_ = -1;
    std::optional<std::pair<uid_t, gid_t>> user_;
    Pauses pauses_ = Pauses::Scaled;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::optional<int> exitStatus_;
    VtermScreen callerScreen_;
    VtermScreen sysopScreen_;
    std::string callerBytes_;
    std::string sysopBytes_;
    std::string sysopPartial_;  // an incomplete UTF-8 sequence at the end of a read
};

// Code points of UTF-8 text turned back into code page 437 bytes, so that a
// VtermScreen (which takes code page 437) shows what a UTF-8 terminal shows.
// `pending` carries an incomplete sequence from one call to the next; code
// points without a code page 437 byte become '?'.
std::string utf8ToCp437(std::string_view utf8, std::string& pending);

// The sysop's screen as it stood right after the first `length` bytes of the
// raw console output: for text that a later clear wiped out.
std::string sysopScreenTextAfter(std::string_view sysopBytes, size_t length, int row, int column,
                                 int textLength);

}  // namespace tarnwell::testing
