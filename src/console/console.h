// The sysop's console: the local screen and the local keyboard.
//
// The console folder: this interface, the screen model, the keys a terminal
// sends, the curses console, the headless one and the choice between them,
// and the Linux wait (LinuxWaiter), which watches the console's keyboard
// beside the caller's line. The only folder that uses curses. It may use
// common and system (and ncurses); it knows no line and no file.
#pragma once

#include <string>

#include "console/local_screen.h"
#include "system/waiter.h"

namespace tarnwell {

// Scan codes of the extended keys the door knows, as the PC keyboard sent
// them after a 0 byte.
namespace scan {
constexpr char kF1 = 0x3B;
constexpr char kF8 = 0x42;
constexpr char kF9 = 0x43;
constexpr char kF10 = 0x44;
constexpr char kHome = 0x47;
constexpr char kUp = 0x48;
constexpr char kPageUp = 0x49;
constexpr char kLeft = 0x4B;
constexpr char kRight = 0x4D;
constexpr char kEnd = 0x4F;
constexpr char kDown = 0x50;
constexpr char kPageDown = 0x51;
constexpr char kInsert = 0x52;
constexpr char kDelete = 0x53;
}  // namespace scan

// An extended key as the keyboard delivers it: a 0 byte, then the scan code.
inline std::string extendedKey(char scanCode) { return std::string(1, '\0') + scanCode; }

class Console {
public:
    virtual ~Console() = default;

    // The screen model. Whoever changes it calls present() when a step of
    // output is complete.
    LocalScreen& screen() { return screen_; }
    const LocalScreen& screen() const { return screen_; }

    // Shows the model's current state (draws what changed); headless: nothing.
    virtual void present() {}
    // The next waiting key, or the empty text when none waits. Plain keys
    // are one byte (Enter 13, Backspace 8, Escape 27); extended keys are a 0
    // byte and the scan code. Never blocks.
    virtual std::string readKey() = 0;
    // True when a real terminal shows the screen and keys can arrive.
    virtual bool interactive() const { return false; }
    // What the door's wait watches for the next key (Waiter); nothing when
    // no key can arrive.
    virtual WakeSource keyboardSource() const { return {}; }
    // True once the system has asked the door to end (the terminal or the
    // caller hung up, or the board told it to stop): the visit then ends as
    // on a lost carrier, also when there is no line to lose.
    virtual bool stopRequested() { return false; }
    // True once the sysop has pressed Ctrl-C (SIGINT, or the key itself):
    // the visit then ends by the normal return to the board.
    virtual bool interruptRequested() { return false; }

protected:
    LocalScreen screen_;
};

}  // namespace tarnwell
