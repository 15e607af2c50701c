// A Door on the fake platform, set up as start-up leaves it for a remote
// caller, with helpers to run a step until the visit ends.
#pragma once

#include <functional>
#include <string>

#include "door/door.h"
#include "support/fake_platform.h"
#include "support/vterm_screen.h"

namespace tarnwell::testing {

struct DoorFixture {
    FakePlatform fake;
    Door door{fake.platform};

    // ComDevice mode, ANSI colour, the sysop watching, 5 idle minutes, a
    // 60-minute limit from now.
    DoorFixture();

    void makePlain() { door.session.ansiOutput = false; }
    // Opens the caller's line installed for the session as start-up does;
    // what opening records (the device as the current file, the fake line's
    // calls) is put back, so that a test sees the session as it stood.
    void openTheLine();
    void makeLocal();
    void makeFossil();

    // Runs the step; true when it ended the visit (an exit threw ProgramEnd).
    bool ends(const std::function<void()>& step);

    // The bytes sent so far, with those the line gathered sent now (as the
    // door would before it waits): the caller's side of the line.
    std::string& sent();
    std::string takeSent();

    // What the caller's terminal shows after the bytes sent so far.
    VtermScreen& callerScreen();
    std::string localRow(int row) const { return fake.console.screen().rowText(row); }

private:
    VtermScreen caller_;
    size_t fed_ = 0;
};

// A line mode a test runs the door in, and where its answers come from: the
// caller's line, or the local keyboard of a local session.
struct LineMode {
    const char* name;
    void (*make)(DoorFixture&);
    bool fromKeyboard;
};

// The COM device (a plain caller), the FOSSIL driver and a local session.
extern const LineMode kLineModes[3];

// Types `keys` (one key a byte) where the mode's answers come from.
void typeAnswer(DoorFixture& f, const LineMode& mode, std::string_view keys);

}  // namespace tarnwell::testing
