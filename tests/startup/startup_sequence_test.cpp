/*
 * Runs start-up on the fake platform from TARNWELL.DEF, a drop file and a command tail, and checks
 * the session, the screen and the calls that reached the line. Tests of a start-up that succeeds
 * fill the file map, call prepareStartup and then runStartup. Those of a start-up that fails go
 * through runDoor, which ends the visit and leaves the error on the screen, in ERRORS.DOR or in
 * the trap's report. The text given to the opened device is the main evidence of which line was
 * chosen; it stays empty when the session is local.
 */
#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/run_door.h"
#include "doorfiles/config_file.h"
#include "support/fake_platform.h"
#include "terminal/line.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;

// Thirteen lines ending in CR LF, with the drop file as item 3 and the port as item 4. Item 12
// allows 30 minutes, fewer than the 60 in dorInfo, so the door's own limit is the one that decides
// the end time.
std::string config(const std::string& dropFile, const std::string& port) {
    return "Sue\r\nSysop\r\n" + dropFile + "\r\n" + port +
           "\r\nThe Test Board\r\nDB.DEF\r\nTITLE.TXT\r\n1\r\nMENU.SCR\r\nLAYOUT.LAY\r\n5\r\n"
           "30\r\n0\r\n";
}

std::string dorInfo(const std::string& port, const std::string& speed, const std::string& first,
                    const std::string& last, const std::string& graphics = "2") {
    return "BOARD\nSUE\nSYSOP\n" + port + "\n" + speed + "\n0\n" + first + "\n" + last +
           "\nTown\n" + graphics + "\n100\n60\n";
}

// Holds one start-up ready to run. The constructor fills the files and prepares the door but does
// not start it, so a test can still change the fake line, such as its carrier, before run(). The
// door is built on fake.platform, so fake must be declared first: it is then built before the door
// and destroyed after it.
struct Startup {
    FakePlatform fake;
    Door door{fake.platform};

    Startup(const std::string& port, const std::string& drop, const std::string& tail = "")
        : tail(tail) {
        fake.files.files["TARNWELL.DEF"] = config("DORINFO1.DEF", port);
        fake.files.files["DORINFO1.DEF"] = drop;
        prepareStartup(door);
    }
    // Start-up with the command tail, TARNWELL.DEF and the drop file read
    // from the files.
    void run() { runStartup(door, {tail}); }
    bool called(const std::string& call) const {
        const auto& calls = fake.line.calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::string tail;
};

TEST(Startup, RemoteCallerOnAComDevice) {
    // The speed line carries more than a number: 2400 is taken from it and the format N,8,1 goes
    // into the device text. The names arrive in capitals, and a letter after an apostrophe or a
    // hyphen keeps its capital.
    Startup s("COM1", dorInfo("COM1", "2400 BAUD,N,8,1", "JOHN", "O'BRIEN-SMITH"));
    s.run();
    const DoorSession& session = s.door.session;
    EXPECT_EQ(session.lineSpec.commMode, CommMode::ComDevice);
    EXPECT_EQ(s.fake.line.deviceText, "COM1: 2400,N,8,1,CS,DS,CD");
    // COM1's registers start at 0x3F8, and the modem status register is the sixth after that.
    EXPECT_EQ(session.lineSpec.modemStatusPort, 0x3FE);
    EXPECT_EQ(session.caller.firstName, "John");
    EXPECT_EQ(session.caller.lastName, "O'Brien-Smith");
    EXPECT_EQ(session.lineSpec.lineSpeed, 2400);
    EXPECT_TRUE(session.ansiOutput);
    EXPECT_EQ(session.startTime, "12:00:00");
    // The fake clock stands at 12:00:00. The drop file grants 60 minutes but TARNWELL.DEF only 30,
    // so the visit ends at 12:30, or 45000 seconds into the day.
    EXPECT_DOUBLE_EQ(session.endTime, 12 * 3600 + 30 * 60);
    EXPECT_EQ(s.door.time.warningThreshold, 5);
    const std::string status = s.fake.console.screen().rowText(25);
    EXPECT_EQ(status.substr(0, 18), "John O'Brien-Smith");
    EXPECT_EQ(status.substr(34, 13), "Tarnwell 1.92");
    EXPECT_EQ(status.substr(54, 8), "Node:  1");
    EXPECT_EQ(status.substr(69, 8), "12:00:00");
}

TEST(Startup, LineFormatSpeedOverrideAndLocalDecisions) {
    struct Case {
        const char* name;
        std::string port, speed, first, tail;
        bool carrier;
        CommMode mode;
        std::string deviceText;
    };
    // A speed of 0 or a word means a local log-on, which /C does not override. A caller named
    // SYSOP is local only when the line is a COM port without carrier; with STDIO or a socket the
    // missing carrier does not matter. /C=38400 replaces the drop file's 2400 in the device text.
    const Case cases[] = {
        {"seven-bit caller", "COM2", "2400 BAUD,E,7,1", "JOHN", "", true, CommMode::ComDevice,
         "COM2: 2400,E,7,1,CS,DS,CD"},
        {"locked speed", "COM1", "2400", "JOHN", "/C=38400", true, CommMode::ComDevice,
         "COM1: 38400,N,8,1,CS,DS,CD"},
        {"high speed", "COM1", "115200", "JOHN", "", true, CommMode::ComDevice,
         "COM1: 115200,N,8,1,CS,DS,CD"},
        {"local log-on is not overridden", "COM1", "0", "JOHN", "/C", true, CommMode::Local, ""},
        {"speed as a word", "COM1", "Local", "JOHN", "", true, CommMode::Local, ""},
        {"sysop with carrier", "COM1", "9600", "SYSOP", "", true, CommMode::ComDevice,
         "COM1: 9600,N,8,1,CS,DS,CD"},
        {"sysop without carrier", "COM1", "9600", "SYSOP", "", false, CommMode::Local, ""},
        {"sysop on standard input and output", "STDIO", "9600", "SYSOP", "", false,
         CommMode::ComDevice, "STDIO: 9600,N,8,1,CS,DS,CD"},
        {"sysop on a telnet socket", "COM1", "9600", "SYSOP", "/H=5", false, CommMode::ComDevice,
         "TELNET 5: 9600,N,8,1,CS,DS,CD"},
        {"local workstation", "COM0", "2400", "JOHN", "", true, CommMode::Local, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drop file says COM1 in each case, so COM2, STDIO and COM0 in the results can only
        // come from the configured port.
        Startup s(c.port, dorInfo("COM1", c.speed, c.first, "DOE"), c.tail);
        // Must be set before run(), because start-up looks at the carrier when it decides whether
        // a sysop is local.
        s.fake.line.carrier = c.carrier;
        s.run();
        EXPECT_EQ(s.door.session.lineSpec.commMode, c.mode);
        EXPECT_EQ(s.fake.line.deviceText, c.deviceText);
        // The drop file's SYSOP DOE is replaced by the sysop's own name, both when the sysop is
        // local and when he comes in over a line.
        if (c.first == std::string("SYSOP")) {
            EXPECT_EQ(s.door.session.caller.firstName, "Sue");
            EXPECT_EQ(s.door.session.caller.lastName, "Sysop");
        }
    }
}

// The line the sysop configured wins over the drop file's "local": /H=n
// always, STDIO whatever the drop file says; COM0 without /H=n, and a COM
// port with a local drop file, stay local.
TEST(Startup, TheConfiguredLineWinsOverTheDropFilesLocal) {
    // Comm type 0 with handle -1 and speed 0: a purely local caller. When the configured line wins
    // over it there is no speed to take, and the device text shows 38400 instead.
    const std::string door32Local = "0\n-1\n0\nBoard\n1\nAnn Local\nann\n100\n60\n1\n1\n";
    // Comm type 2 with handle 0. Zero is a usable handle, so with COM1 it opens TELNET 0 and is
    // not taken for a missing one. The lines end in CR LF, while the other two DOOR32.SYS texts
    // use LF.
    const std::string door32Handle0 =
        "2\r\n0\r\n57600\r\nMystic\r\n1\r\nAnn Mystic\r\nann\r\n"
        "100\r\n60\r\n1\r\n1\r\n";
    const std::string door32Socket = "2\n7\n38400\nBoard\n1\nAnn Socket\nann\n100\n60\n1\n1\n";
    std::vector<std::string> doorSysLines(52, "");
    doorSysLines[0] = "COM0:";
    doorSysLines[1] = "0";
    doorSysLines[9] = "ANN DOORSYS";
    doorSysLines[14] = "100";
    doorSysLines[19] = "GR";
    std::string doorSysLocal;
    for (const std::string& line : doorSysLines) doorSysLocal += line + "\n";
    const std::string dorInfoLocal = dorInfo("COM0", "0", "ANN", "DORINFO");

    struct Case {
        const char* name;
        std::string port, dropName, drop, tail;
        CommMode mode;
        std::string deviceText;
    };
    // Of the three sources, /H= ranks first and even turns COM0 into a socket line. STDIO comes
    // next: it ignores the drop file's socket 7, but keeps its speed, and the name goes into the
    // device text as the sysop typed it. Only a COM port leaves the decision to the drop file, and
    // COM0 alone is local even when the drop file offers a socket.
    const Case cases[] = {
        {"STDIO, DOOR32.SYS comm type 0", "STDIO", "DOOR32.SYS", door32Local, "",
         CommMode::ComDevice, "STDIO: 38400,N,8,1,CS,DS,CD"},
        {"STDIO, DOOR32.SYS handle 0", "STDIO", "DOOR32.SYS", door32Handle0, "",
         CommMode::ComDevice, "STDIO: 57600,N,8,1,CS,DS,CD"},
        {"STDIO, DOOR32.SYS socket", "STDIO", "DOOR32.SYS", door32Socket, "", CommMode::ComDevice,
         "STDIO: 38400,N,8,1,CS,DS,CD"},
        {"stdio in lower case, DOOR.SYS COM0:", "stdio", "DOOR.SYS", doorSysLocal, "",
         CommMode::ComDevice, "stdio: 38400,N,8,1,CS,DS,CD"},
        {"STDIO, DORINFO1.DEF COM0", "STDIO", "DORINFO1.DEF", dorInfoLocal, "", CommMode::ComDevice,
         "STDIO: 38400,N,8,1,CS,DS,CD"},
        {"STDIO, /H= names a socket", "STDIO", "DOOR32.SYS", door32Local, "/H=4 /RAW",
         CommMode::ComDevice, "SOCKET 4: 38400,N,8,1,CS,DS,CD"},
        {"COM1, comm type 0, /H=", "COM1", "DOOR32.SYS", door32Local, "/H=5", CommMode::ComDevice,
         "TELNET 5: 38400,N,8,1,CS,DS,CD"},
        {"COM0, comm type 0, /H=", "COM0", "DOOR32.SYS", door32Local, "/H=5", CommMode::ComDevice,
         "TELNET 5: 38400,N,8,1,CS,DS,CD"},
        {"COM1, the drop file's handle 0", "COM1", "DOOR32.SYS", door32Handle0, "",
         CommMode::ComDevice, "TELNET 0: 57600,N,8,1,CS,DS,CD"},
        {"COM1, comm type 0: local", "COM1", "DOOR32.SYS", door32Local, "", CommMode::Local, ""},
        {"COM1, DOOR.SYS COM0: local", "COM1", "DOOR.SYS", doorSysLocal, "", CommMode::Local, ""},
        {"COM0, a socket in the drop file: local", "COM0", "DOOR32.SYS", door32Socket, "",
         CommMode::Local, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.files.files["TARNWELL.DEF"] = config(c.dropName, c.port);
        fake.files.files[c.dropName] = c.drop;
        Door door(fake.platform);
        prepareStartup(door);
        runStartup(door, {c.tail});
        EXPECT_EQ(door.session.lineSpec.commMode, c.mode);
        EXPECT_EQ(fake.line.deviceText, c.deviceText);
        EXPECT_EQ(door.session.caller.firstName, "Ann");
        const bool notice =
            fake.console.screen().rowText(12).find("LOCAL WORKSTATION MODE") != std::string::npos;
        // The notice belongs to the COM0 setting, not to local mode as such. The two COM1 cases
        // that end up local must not show it, nor must COM0 when /H=5 gives it a socket.
        EXPECT_EQ(notice, c.port == "COM0" && c.tail.empty());
    }
}

TEST(Startup, LocalWorkstationNoticeForCom0) {
    Startup s("COM0", dorInfo("COM1", "2400", "JOHN", "DOE"));
    s.run();
    // The notice was drawn before the status line; the screen still holds it.
    EXPECT_EQ(s.fake.console.screen().rowText(12).substr(29, 22), "LOCAL WORKSTATION MODE");
    EXPECT_TRUE(s.door.session.localMode);
}

TEST(Startup, FossilPortFromTheSettingAndItsLineCalls) {
    // COM2 becomes FOSSIL port 1, since the driver counts from zero, and the /F is cut from the
    // port name. The modem control address is still worked out: COM2's base 0x2F8 plus 4.
    Startup s("COM2/F", dorInfo("COM1", "2400", "JOHN", "DOE"));
    s.run();
    EXPECT_EQ(s.door.session.lineSpec.portName, "COM2");
    EXPECT_EQ(s.door.session.lineSpec.fossilPort, 1);
    EXPECT_EQ(s.door.session.lineSpec.modemControlPort, 0x2FC);
    EXPECT_EQ(s.door.session.lineSpec.commMode, CommMode::Fossil);
    // The order matters: DTR is raised and the driver initialised before flow control and line
    // format are set. Code 179 packs the format into bits: speed 5 (2400) times 32, parity 2
    // (none) times 8, stop bit 0, word length 3 (eight bits), so 160 + 16 + 0 + 3.
    const std::vector<std::string> expected = {"fossil 06h port 1 raise", "fossil 04h port 1",
                                               "fossil 0Fh port 1 mask 242",
                                               "fossil 00h port 1 code 179"};  // 101 10 0 11
    EXPECT_EQ(s.fake.line.calls, expected);
}

TEST(Startup, FossilSpeedWithoutACodeIsSetByTheExtendedLineControl) {
    // Function 00h has only three bits for the speed, and none of their values stands for these
    // rates. Function 1Eh is called in its place, here with the rate written as a plain number.
    for (const char* speed : {"57600", "115200", "14400", "28800", "33600", "7200"}) {
        SCOPED_TRACE(speed);
        Startup s("COM1/F", dorInfo("COM1", speed, "JOHN", "DOE"));
        s.run();
        EXPECT_EQ(s.door.session.lineSpec.lineSpeed, std::stol(speed));
        const std::vector<std::string> expected = {
            "fossil 06h port 0 raise", "fossil 04h port 0", "fossil 0Fh port 0 mask 242",
            std::string("fossil 1Eh port 0 break 0 parity 0 stop 0 word 3 rate ") + speed};
        EXPECT_EQ(s.fake.line.calls, expected);
    }
}

// The two calls number parity differently. Even parity is 3 in the set-line code but 2 in the
// extended call, odd is 1 in both, and none is 2 against 0. For 9600 the short call is enough: 7 x
// 32 + 3 x 8 + 0 + 2 = 250. A speed of zero or below makes no call and comes back as -1.
TEST(Startup, FossilSetLineGivesTheExtendedCallTheSameFormat) {
    const struct {
        int32_t speed;
        int parity, stopBits, wordLength;  // the set-line codes
        const char* call;                  // empty: none
        int32_t speedAfter;
    } cases[] = {
        {14400, 3, 0, 2, "fossil 1Eh port 0 break 0 parity 2 stop 0 word 2 rate 14400", 14400},
        {21600, 1, 1, 3, "fossil 1Eh port 0 break 0 parity 1 stop 1 word 3 rate 21600", 21600},
        {9600, 3, 0, 2, "fossil 00h port 0 code 250", 9600},
        {0, 2, 0, 3, "", -1},
        {-2400, 2, 0, 3, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        FakePlatform fake;
        Door door(fake.platform);
        // fossilSetLine writes the resulting speed back into its argument, so it needs a variable
        // of its own rather than the constant case.
        int32_t speed = c.speed;
        fossilSetLine(door, speed, c.parity, c.stopBits, c.wordLength);
        EXPECT_EQ(speed, c.speedAfter);
        EXPECT_EQ(fake.line.calls,
                  *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

TEST(Startup, MissingFossilDriverIsLoggedAndTheVisitEnds) {
    FakePlatform fake;
    // COM0/F gives FOSSIL port -1, for which the fake driver returns no signature, just as if no
    // driver were loaded. The drop file is not in the file map either, yet the FOSSIL error is the
    // one logged: the driver is looked for before the drop file is read.
    fake.files.files["TARNWELL.DEF"] = config("DORINFO1.DEF", "COM0/F");
    Door door(fake.platform);
    runDoor(door, {});
    EXPECT_EQ(fake.files.files["ERRORS.DOR"],
              "Error initializing FossilTarnwell 1.92 Date >12-21-1993 12:00:00\r\n");
    EXPECT_EQ(fake.line.calls.front(), "fossil 06h port -1 raise");
}

TEST(Startup, MissingDropFileIsNamedOnTheLocalScreen) {
    FakePlatform fake;
    fake.files.files["TARNWELL.DEF"] = config("C:\\BBS\\DORINFO1.DEF", "COM1");
    Door door(fake.platform);
    runDoor(door, {});
    EXPECT_EQ(fake.console.screen().rowText(1).substr(0, 39),
              "Unable to find/open C:\\BBS\\DORINFO1.DEF");
    // A drop file that cannot be found is told on the screen only; nothing is written to the error
    // log.
    EXPECT_EQ(fake.files.files.count("ERRORS.DOR"), 0u);
    // 1020 is 0x3FC, COM1's modem control register, and 11 sets the bits 1, 2 and 8: DTR, RTS and
    // OUT2.
    EXPECT_NE(std::find(fake.line.calls.begin(), fake.line.calls.end(), "out 1020 11"),
              fake.line.calls.end());  // DTR raised through COM1's modem-control register
}

TEST(Startup, DropFileFromTheCommandLineReplacesItem3) {
    FakePlatform fake;
    // DORINFO1.DEF is named here but not put in the file map, so the test would fail if start-up
    // still tried to read item 3.
    fake.files.files["TARNWELL.DEF"] = config("DORINFO1.DEF", "COM1");
    fake.files.files["/bbs/Node2/door32.sys"] =
        "2\n7\n38400\nBoard\n1\nAnn Node\nann\n100\n60\n1\n2\n";
    Door door(fake.platform);
    prepareStartup(door);
    runStartup(door, {"2 /D=/bbs/Node2/door32.sys"});
    EXPECT_EQ(door.session.dropFilePath, "/bbs/Node2/door32.sys");
    // The kind follows from the file's name without its directory, and lower case is accepted.
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::Door32);
    EXPECT_EQ(door.session.caller.firstName, "Ann");
    EXPECT_EQ(fake.line.deviceText, "TELNET 7: 38400,N,8,1,CS,DS,CD");
}

// door.config stays TARNWELL.DEF as written, whatever start-up made of it
// and wherever the texts came from (the files, or main's first look): the
// FOSSIL setting uncut (the line plan cuts it), item 3 kept when /D= names
// another drop file (the one read stands in the session).
TEST(Startup, TheConfigurationStaysAsWritten) {
    const std::string text = config("DORINFO1.DEF", "COM1/F");
    const std::string dropPath = "/bbs/node2/DORINFO2.DEF";
    const std::string drop = dorInfo("COM1", "2400", "JOHN", "DOE");
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "texts handed over" : "files read");
        FakePlatform fake;
        // The same tail is used in both rounds; only the source of the texts differs. When they
        // are handed over the file map stays empty, so a second read of either file would throw
        // FileNotFound.
        StartupInputs inputs{"2 /D=" + dropPath};
        if (handedOver) {
            inputs.configText = text;
            inputs.firstLookDropFile = DropFileText{dropPath, drop};
        } else {
            fake.files.files["TARNWELL.DEF"] = text;
            fake.files.files[dropPath] = drop;
        }
        Door door(fake.platform);
        prepareStartup(door);
        runStartup(door, std::move(inputs));
        // Parses the same text without a door, which gives a configuration start-up has not
        // touched. Comparing the whole struct also catches a change to a field not named below.
        DoorConfig asWritten;
        readConfigText(text, asWritten);
        EXPECT_EQ(door.config, asWritten);
        EXPECT_EQ(door.config.portSetting, "COM1/F");
        EXPECT_EQ(door.config.dropFilePath, "DORINFO1.DEF");
        EXPECT_EQ(door.session.lineSpec.portName, "COM1");
        EXPECT_EQ(door.session.lineSpec.commMode, CommMode::Fossil);
        EXPECT_EQ(door.session.dropFilePath, dropPath);
        EXPECT_EQ(door.session.caller.firstName, "John");
    }
}

// The trap's report of an error in a drop file's scope names the drop file
// start-up read: the one /D= names in place of item 3.
TEST(Startup, TheTrapNamesTheDropFileRead) {
    const struct {
        const char* item3;
        const char* tail;
        const char* report;
    } cases[] = {
        {"DORINFO1.DEF", "1 /D=USER.BBS", "ERROR WITH PCBoard.SYS FILE: USER.BBS"},
        {"DORINFO1.DEF", "1 /D=C:\\OPUS\\LASTUSER.BBS", "ERROR WITH OPUS's C:\\OPUS\\LASTUSER.BBS"},
        {"C:\\OPUS\\LASTUSER.BBS", "1", "ERROR WITH OPUS's C:\\OPUS\\LASTUSER.BBS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        FakePlatform fake;
        fake.files.files["TARNWELL.DEF"] = config(c.item3, "COM1");
        // Item 3 is present and complete in the first two cases. If start-up read it instead of
        // the file /D= names, there would be no error and the report would not match. USER.BBS is
        // not in the map at all, while LASTUSER.BBS is found but ends too early.
        fake.files.files["DORINFO1.DEF"] = dorInfo("COM1", "2400", "JOHN", "DOE");
        fake.files.files["C:\\OPUS\\LASTUSER.BBS"] = "JOHN SMITH\r\n";  // too short
        Door door(fake.platform);
        runDoor(door, {c.tail});
        EXPECT_EQ(door.trap.report, c.report);
        EXPECT_EQ(door.config.dropFilePath, c.item3);
    }
}

TEST(Startup, MissingDropFileOfTheCommandLineIsNamed) {
    FakePlatform fake;
    fake.files.files["TARNWELL.DEF"] = config("DORINFO1.DEF", "COM1");
    // With a good item 3 in place, falling back to it would let the visit go on. The missing file
    // of the command line has to end it instead.
    fake.files.files["DORINFO1.DEF"] = dorInfo("COM1", "2400", "JOHN", "DOE");
    Door door(fake.platform);
    runDoor(door, {"1 /D=/bbs/node1/DOOR.SYS"});
    EXPECT_EQ(fake.console.screen().rowText(1).substr(0, 40),
              "Unable to find/open /bbs/node1/DOOR.SYS ");
}

TEST(Startup, ShortConfigurationFileNamesTheScope) {
    FakePlatform fake;
    // Four of the thirteen items, so the read of the fifth fails.
    fake.files.files["TARNWELL.DEF"] = "Sue\nSysop\nDORINFO1.DEF\nCOM1\n";
    Door door(fake.platform);
    runDoor(door, {});
    EXPECT_EQ(fake.console.screen().rowText(1).substr(0, 51),
              "There's an extra line in TARNWELL.DEF Line >  1001 ");
    // The configuration failed before a port was settled, so no modem register may be written. The
    // lambda asks whether the call starts with "out"; compare the missing drop file, where COM1 is
    // known and DTR is raised.
    EXPECT_TRUE(std::none_of(fake.line.calls.begin(), fake.line.calls.end(),
                             [](const std::string& call) { return call.rfind("out", 0) == 0; }));
}

// The notice of the switches the door does not know, word for word: the
// sysop reads it on standard error after the visit.
TEST(Startup, UnknownSwitchesAreNamedInOneNotice) {
    // A switch has to match as a whole: /UTF8 is not taken for /U, and /D without its equals sign
    // is unknown although /D= is not. Words without a slash, such as plain, are passed over.
    // Several unknown switches share one notice, in the order and spelling typed.
    const struct {
        const char* tail;
        std::vector<std::string> notices;
    } cases[] = {
        {"1 /P=14 /c /H=5", {}},
        {"1 /X",
         {"unknown switch /X ignored (the door's own are /P=, /C=, /C, /H=, /RAW, /U and /D=)"}},
        {"/x /UTF8 plain /D",
         {"unknown switches /x /UTF8 /D ignored (the door's own are /P=, /C=, /C, /H=, /RAW, /U "
          "and /D=)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        FakePlatform fake;
        Door door(fake.platform);
        readCommandLine(door, c.tail);
        EXPECT_EQ(door.trap.notices, c.notices);
    }
}

}  // namespace
}  // namespace tarnwell
