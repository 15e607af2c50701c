/*
 * Puts a door into the state of a running session without reading files, so that tests of later
 * steps can begin there. The constructor fills in the session, installs and opens the COM1 line
 * and starts the clock; the make functions then switch a test to another line mode. Output is read
 * back through the fake line, after a flush, as bytes or as the caller's screen.
 */
#include "support/door_fixture.h"

#include "startup/startup_sequence.h"
#include "supervision/time_limit.h"
#include "terminal/caller_lines.h"

namespace tarnwell::testing {

DoorFixture::DoorFixture() {
    prepareStartup(door);
    readCommandLine(door, "");
    DoorSession& s = door.session;
    s.lineSpec.commMode = CommMode::ComDevice;
    s.caller.graphicsMode = 2;
    s.caller.localDisplay = -1;
    s.lineSpec.portName = "COM1";
    s.lineSpec.modemControlPort = kCom1ModemControl;
    s.lineSpec.modemStatusPort = kCom1ModemStatus;
    s.caller.firstName = "John";
    s.caller.lastName = "Smith";
    s.startTime = "12:00:00";
    door.config.idleMinutes = "5";
    door.config.timeLimitMinutes = 60;
    door.config.bbsName = "The Test Board";
    door.config.sysopFirstName = "Sue";
    door.config.sysopLastName = "Sysop";
    door.time.warningThreshold = 5;
    installCallerLine(door);
    openTheLine();
    // Comes after the time limit and the start time are filled in.
    startSessionClock(door);
}

void DoorFixture::openTheLine() {
    const std::string file = door.session.currentFile;
    door.line->open(door);
    door.session.currentFile = file;
    fake.line.calls.clear();
}

void DoorFixture::makeLocal() {
    door.session.localMode = true;
    door.session.lineSpec.commMode = CommMode::Local;
    // Installed again after the mode has changed, so that door.line fits the new mode. It is not
    // opened here.
    installCallerLine(door);
}

void DoorFixture::makeFossil() {
    door.session.lineSpec.commMode = CommMode::Fossil;
    door.session.lineSpec.fossilDriver = true;
    door.session.lineSpec.fossilPort = 0;
    installCallerLine(door);
}

bool DoorFixture::ends(const std::function<void()>& step) {
    try {
        step();
    } catch (const ProgramEnd&) {
        return true;
    }
    return false;
}

std::string& DoorFixture::sent() {
    door.line->flush();
    return fake.line.sent;
}

std::string DoorFixture::takeSent() {
    door.line->flush();
    return fake.line.takeSent();
}

const LineMode kLineModes[3] = {
    {"COM device", [](DoorFixture& f) { f.makePlain(); }, false},
    {"FOSSIL driver", [](DoorFixture& f) { f.makeFossil(); }, false},
    {"local session", [](DoorFixture& f) { f.makeLocal(); }, true},
};

void typeAnswer(DoorFixture& f, const LineMode& mode, std::string_view keys) {
    if (mode.fromKeyboard) {
        f.fake.console.pressKeys(keys);
    } else {
        f.fake.line.type(keys);
    }
}

VtermScreen& DoorFixture::callerScreen() {
    const std::string& sent = this->sent();
    if (sent.size() < fed_) fed_ = 0;  // the test took the bytes meanwhile
    // Feeds only what is new: with 100 bytes shown and 130 sent, the last 30.
    if (sent.size() > fed_) caller_.feed(std::string_view(sent).substr(fed_));
    fed_ = sent.size();
    return caller_;
}

}  // namespace tarnwell::testing
