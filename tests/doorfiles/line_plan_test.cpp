// The caller's line as the door plans it from item 4 of TARNWELL.DEF, the
// command line and the drop file: one table of cases, each run through the
// plan, through start-up on the fake platform, and through main's first look
// at the line.
#include "doorfiles/line_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/first_look.h"
#include "dropfile/drop_file_format.h"
#include "line/line_names.h"
#include "startup/caller_name.h"
#include "startup/startup_sequence.h"
#include "support/fake_platform.h"
#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

// DORINFO1.DEF of a caller on `port` at `speed` ("2400 BAUD,E,7,1" asks 7E1).
std::string dorInfo(const std::string& port, const std::string& speed,
                    const std::string& first = "JOHN") {
    return joinLines(
        {"BOARD", "SUE", "SYSOP", port, speed, "0", first, "DOE", "Town", "2", "100", "60"}, "\n");
}

// DOOR32.SYS of comm type `commType` on handle `handle` at `speed`.
std::string door32(const std::string& commType, const std::string& handle,
                   const std::string& speed) {
    return joinLines(
        {commType, handle, speed, "Board", "1", "ANN LEE", "ann", "100", "60", "1", "1"}, "\n");
}

// DOOR.SYS of a local log-on (port COM0:, speed 0).
std::string doorSysLocal() {
    std::vector<std::string> lines(52, "");
    lines[0] = "COM0:";
    lines[1] = "0";
    lines[2] = "8";
    lines[9] = "ANN LEE";
    lines[14] = "100";
    lines[19] = "GR";
    return joinLines(lines, "\n");
}

// The Opus user record of a caller at `speed`.
std::string opus(uint16_t speed) {
    const std::string word = {static_cast<char>(speed & 0xFF), static_cast<char>(speed >> 8)};
    return recordBytes(200, '\0', {{0, "JOHN DOE"}, {164, word}});
}

struct LineCase {
    const char* name;
    std::string port;  // item 4
    std::string tail;  // the command line
    std::string dropName;
    std::string drop;  // the drop file's text
    bool carrier;      // the driver's carrier
    // What start-up makes of it (see lineText); whether it shows the local
    // workstation's notice, and whether it asks the line for the carrier.
    std::string line;
    bool notice;
    bool asked;
    // What main's first look finds: "handle n", "stdio" or "none", and
    // " (read)" when it read the drop file for it.
    std::string look;
};

// Item 3 of the case: its drop file, or another one when /D= names it.
std::string item3Of(const LineCase& c) {
    return c.tail.find("/D=") == std::string::npos ? c.dropName : "DORINFO1.DEF";
}

// TARNWELL.DEF of the case: item 3, and the port quoted so that blanks stay.
std::string config(const LineCase& c) {
    const std::string dropFile = item3Of(c);
    return "Sue\r\nSysop\r\n" + dropFile + "\r\n\"" + c.port +
           "\"\r\nThe Test Board\r\nDB.DEF\r\nTITLE.TXT\r\n1\r\nMENU.SCR\r\nLAYOUT.LAY\r\n5\r\n"
           "30\r\n0\r\n";
}

// The line in a few words: the mode, the port name, the UART's status
// register and the FOSSIL port, the handle, the filters, the speed as the
// session keeps it and as the line is set, and the format.
std::string lineText(const LineSpec& s, const std::string& connectSpeed) {
    const char* modes[] = {"Local", "ComDevice", "Fossil"};
    char uart[16];
    std::snprintf(uart, sizeof uart, "%X", s.modemStatusPort);
    std::string text =
        std::string(modes[static_cast<int>(s.commMode)]) + " [" + s.portName + "] uart " + uart;
    if (s.fossilDriver) text += " fossil " + std::to_string(s.fossilPort);
    if (s.socketHandle >= 0) text += " handle " + std::to_string(s.socketHandle);
    if (s.rawSocket) text += " raw";
    if (s.utf8Caller) text += " utf8";
    text += " at [" + connectSpeed + "] " + std::to_string(s.lineSpeed);
    if (s.lineParameters == ",N,8,1,CS,DS,CD" && s.fossilParity == 2 && s.fossilWordLength == 3 &&
        s.fossilStopBits == 0) {
        text += " 8N1";
    } else if (s.lineParameters == ",E,7,1,CS,DS,CD" && s.fossilParity == 3 &&
               s.fossilWordLength == 2 && s.fossilStopBits == 0) {
        text += " 7E1";
    } else {
        text += " format [" + s.lineParameters + "]";
    }
    if (s.modemControlPort + 2 != s.modemStatusPort) text += " control apart";
    return text;
}

const LineCase kCases[] = {
    // A caller on a COM port: the format, the speed, /C=.
    {"seven-bit caller", "COM2", "", "DORINFO1.DEF", dorInfo("COM1", "2400 BAUD,E,7,1"), true,
     "ComDevice [COM2] uart 2FE at [ 2400] 2400 7E1", false, false, "none"},
    {"locked speed", "COM1", "/C=38400", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ComDevice [COM1] uart 3FE at [ 38400] 38400 8N1", false, false, "none"},
    {"high speed", "COM1", "", "DORINFO1.DEF", dorInfo("COM1", "115200"), true,
     "ComDevice [COM1] uart 3FE at [ 115200] 115200 8N1", false, false, "none"},
    {"a local log-on is not overridden", "COM1", "/C", "DORINFO1.DEF", dorInfo("COM1", "0"), true,
     "Local [COM1] uart 3FE at [ 0] 0 8N1", false, false, "none"},
    {"speed as a word", "COM1", "", "DORINFO1.DEF", dorInfo("COM1", "Local"), true,
     "Local [COM1] uart 3FE at [ 0] 0 8N1", false, false, "none"},
    {"UTF-8 caller", "COM1", "/U", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ComDevice [COM1] uart 3FE utf8 at [ 2400] 2400 8N1", false, false, "none"},
    // Only "COM1" exactly has COM1's registers; the device takes any case
    // and blanks.
    {"COM1 with a blank", "COM1 ", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ComDevice [COM1 ] uart 2FE at [ 2400] 2400 8N1", false, false, "none"},
    {"com1 in small letters", "com1", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ComDevice [com1] uart 2FE at [ 2400] 2400 8N1", false, false, "none"},
    // The FOSSIL driver: the setting cut to its first 4 characters.
    {"COM2/F", "COM2/F", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "Fossil [COM2] uart 2FE fossil 1 at [ 2400] 2400 8N1", false, false, "none"},
    {"COM1/F", "COM1/F", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "Fossil [COM1] uart 3FE fossil 0 at [ 2400] 2400 8N1", false, false, "none"},
    {"COM1/F after blanks", "  COM1/F", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "Fossil [COM1] uart 3FE fossil 0 at [ 2400] 2400 8N1", false, false, "none"},
    // COM0/F asks for FOSSIL port -1, which no driver starts: the visit ends
    // before the drop file is read. The first look reads a DOOR32.SYS for it
    // (item 4 is not COM0), and plans it as start-up would: COM0 drops the
    // file's socket.
    {"COM0/F", "COM0/F", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ends at the FOSSIL start, port -1", false, false, "none"},
    {"COM0/F, a socket in the drop file", "COM0/F", "", "DOOR32.SYS", door32("2", "7", "38400"),
     true, "ends at the FOSSIL start, port -1", false, false, "none (read)"},
    // The sysop at the board: without carrier on a serial line, local.
    {"sysop with carrier", "COM1", "", "DORINFO1.DEF", dorInfo("COM1", "9600", "SYSOP"), true,
     "ComDevice [COM1] uart 3FE at [ 9600] 9600 8N1", false, true, "none"},
    {"sysop without carrier", "COM1", "", "DORINFO1.DEF", dorInfo("COM1", "9600", "SYSOP"), false,
     "Local [COM1] uart 3FE at [ 9600] 9600 8N1", false, true, "none"},
    {"sysop without carrier on FOSSIL", "COM1/F", "", "DORINFO1.DEF",
     dorInfo("COM1", "9600", "SYSOP"), false, "Local [COM1] uart 3FE fossil 0 at [ 9600] 9600 8N1",
     false, true, "none"},
    {"sysop with carrier on FOSSIL", "COM1/F", "", "DORINFO1.DEF", dorInfo("COM1", "9600", "SYSOP"),
     true, "Fossil [COM1] uart 3FE fossil 0 at [ 9600] 9600 8N1", false, true, "none"},
    {"sysop on standard input and output", "STDIO", "", "DORINFO1.DEF",
     dorInfo("COM1", "9600", "SYSOP"), false, "ComDevice [STDIO] uart 2FE at [ 9600] 9600 8N1",
     false, false, "stdio"},
    {"sysop on a telnet socket", "COM1", "/H=5", "DORINFO1.DEF", dorInfo("COM1", "9600", "SYSOP"),
     false, "ComDevice [COM1] uart 3FE handle 5 at [ 9600] 9600 8N1", false, false, "handle 5"},
    {"sysop at the local workstation", "COM0", "", "DORINFO1.DEF", dorInfo("COM1", "9600", "SYSOP"),
     true, "Local [COM0] uart 2FE at [ 9600] 9600 8N1", true, true, "none"},
    {"local workstation", "COM0", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "Local [COM0] uart 2FE at [ 2400] 2400 8N1", true, false, "none"},
    // The configured line wins over the drop file's local: /H=n always,
    // STDIO whatever the drop file says; COM0 without /H=n, and a COM port
    // with a local drop file, stay local.
    {"STDIO, DOOR32.SYS comm type 0", "STDIO", "", "DOOR32.SYS", door32("0", "-1", "0"), true,
     "ComDevice [STDIO] uart 2FE at [ 38400] 38400 8N1", false, false, "stdio"},
    {"STDIO, DOOR32.SYS handle 0", "STDIO", "", "DOOR32.SYS", door32("2", "0", "57600"), true,
     "ComDevice [STDIO] uart 2FE at [ 57600] 57600 8N1", false, false, "stdio"},
    {"STDIO, DOOR32.SYS socket", "STDIO", "", "DOOR32.SYS", door32("2", "7", "38400"), true,
     "ComDevice [STDIO] uart 2FE at [ 38400] 38400 8N1", false, false, "stdio"},
    {"stdio in small letters, DOOR.SYS COM0:", "stdio", "", "DOOR.SYS", doorSysLocal(), true,
     "ComDevice [stdio] uart 2FE at [ 38400] 38400 8N1", false, false, "stdio"},
    {"STDIO with blanks", " STDIO ", "", "DORINFO1.DEF", dorInfo("COM1", "2400"), true,
     "ComDevice [ STDIO ] uart 2FE at [ 2400] 2400 8N1", false, false, "stdio"},
    {"STDIO, DORINFO1.DEF COM0", "STDIO", "", "DORINFO1.DEF", dorInfo("COM0", "0"), true,
     "ComDevice [STDIO] uart 2FE at [ 38400] 38400 8N1", false, false, "stdio"},
    {"STDIO, /H= names a socket", "STDIO", "/H=4 /RAW", "DOOR32.SYS", door32("0", "-1", "0"), true,
     "ComDevice [STDIO] uart 2FE handle 4 raw at [ 38400] 38400 8N1", false, false, "handle 4"},
    {"STDIO, /H= wins over the drop file's socket", "STDIO", "/H=4 /U", "DOOR32.SYS",
     door32("2", "7", "38400"), true,
     "ComDevice [STDIO] uart 2FE handle 4 utf8 at [ 38400] 38400 8N1", false, false, "handle 4"},
    {"COM1, comm type 0, /H=", "COM1", "/H=5", "DOOR32.SYS", door32("0", "-1", "0"), true,
     "ComDevice [COM1] uart 3FE handle 5 at [ 38400] 38400 8N1", false, false, "handle 5"},
    {"COM0, comm type 0, /H=", "COM0", "/H=5", "DOOR32.SYS", door32("0", "-1", "0"), true,
     "ComDevice [COM0] uart 2FE handle 5 at [ 38400] 38400 8N1", false, false, "handle 5"},
    {"COM1, the drop file's handle 0", "COM1", "", "DOOR32.SYS", door32("2", "0", "57600"), true,
     "ComDevice [COM1] uart 3FE handle 0 at [ 57600] 57600 8N1", false, false, "handle 0 (read)"},
    {"COM1, the drop file's socket", "COM1", "", "DOOR32.SYS", door32("2", "7", "38400"), true,
     "ComDevice [COM1] uart 3FE handle 7 at [ 38400] 38400 8N1", false, false, "handle 7 (read)"},
    {"COM1, comm type 0: local", "COM1", "", "DOOR32.SYS", door32("0", "-1", "0"), true,
     "Local [COM1] uart 3FE at [0] 0 8N1", false, false, "none (read)"},
    {"COM1, DOOR.SYS COM0: local", "COM1", "", "DOOR.SYS", doorSysLocal(), true,
     "Local [COM1] uart 3FE at [0] 0 8N1", false, false, "none"},
    {"COM0, a socket in the drop file: local", "COM0", "", "DOOR32.SYS", door32("2", "7", "38400"),
     true, "Local [COM0] uart 2FE at [ 38400] 38400 8N1", true, false, "none"},
    // Only "COM0" exactly is the local workstation, but the first look
    // takes COM0 with blanks for it too.
    {"COM0 with a blank, a socket in the drop file", "COM0 ", "", "DOOR32.SYS",
     door32("2", "7", "38400"), true, "ComDevice [COM0 ] uart 2FE handle 7 at [ 38400] 38400 8N1",
     false, false, "none"},
    {"/D= names the drop file", "COM1", "/D=NODE2/DOOR32.SYS", "NODE2/DOOR32.SYS",
     door32("2", "7", "38400"), true, "ComDevice [COM1] uart 3FE handle 7 at [ 38400] 38400 8N1",
     false, false, "handle 7 (read)"},
    // /C= replaces a speed that is not 0, after a stream's local log-on
    // became 38400.
    {"/C= with a local drop file on STDIO", "STDIO", "/C=19200", "DOOR32.SYS",
     door32("0", "-1", "0"), true, "ComDevice [STDIO] uart 2FE at [ 19200] 19200 8N1", false, false,
     "stdio"},
    {"/C= with a local drop file on COM1", "COM1", "/C=19200", "DORINFO1.DEF",
     dorInfo("COM0", "2400"), true, "Local [COM1] uart 3FE at [ 0] 0 8N1", false, false, "none"},
    // The Opus record: 9600 without carrier is a local log-on, served as the
    // local workstation (unless /H=n names the line).
    {"Opus at 9600 without carrier", "COM1", "", "LASTUSER.BBS", opus(9600), false,
     "Local [COM0] uart 3FE at [ 9600] 9600 8N1", true, true, "none"},
    {"Opus at 9600 with carrier", "COM1", "", "LASTUSER.BBS", opus(9600), true,
     "ComDevice [COM1] uart 3FE at [ 9600] 9600 8N1", false, true, "none"},
    {"Opus at 2400", "COM1", "", "LASTUSER.BBS", opus(2400), false,
     "ComDevice [COM1] uart 3FE at [ 2400] 2400 8N1", false, false, "none"},
    {"Opus at 9600 without carrier on STDIO", "STDIO", "", "LASTUSER.BBS", opus(9600), false,
     "Local [COM0] uart 2FE at [ 9600] 9600 8N1", true, true, "stdio"},
    {"Opus at 9600 without carrier, /H=", "COM1", "/H=5", "LASTUSER.BBS", opus(9600), false,
     "ComDevice [COM0] uart 3FE handle 5 at [ 9600] 9600 8N1", false, true, "handle 5"},
};

struct Outcome {
    std::string line;
    bool notice = false;
    bool asked = false;
};

// The case as the plan makes it, with the drop file read as start-up reads
// it: first the driver, from item 4 and the command line, then the line with
// the drop file's facts, and again with the carrier when the plan asks it.
Outcome throughThePlan(const LineCase& c) {
    LineFacts facts;
    facts.portSetting = c.port;
    facts.switches = parseCommandLine(c.tail);
    const LinePlan driver = planCallerLine(facts);
    Outcome outcome;
    if (driver.line.fossilDriver && driver.line.fossilPort < 0) {
        // No FOSSIL driver takes a port below 0: the visit ends there.
        outcome.line = "ends at the FOSSIL start, port " + std::to_string(driver.line.fossilPort);
        return outcome;
    }
    DoorConfig configured;
    configured.dropFilePath = item3Of(c);
    const std::string path = dropFilePathOf(configured, facts.switches);
    EXPECT_EQ(path, c.dropName);
    int questions = 0;
    DropFileContext context;
    context.nodeGiven = facts.switches.nodeGiven;
    context.socketHandle = facts.switches.socketHandle.value_or(-1);
    context.carrierPresent = [&] {
        ++questions;
        return c.carrier;
    };
    FakePlatform fake;
    Door door(fake.platform);
    Caller& caller = door.session.caller;
    DropFileLine dropLine;
    findDropFileFormat(detectDropFileKind(path))->read(c.drop, context, caller, dropLine);
    splitName(door);
    facts.dropFile = dropLine;
    facts.connectSpeed = caller.connectSpeed;
    facts.callerIsSysop = caller.firstName == "SYSOP";
    LinePlan plan = planCallerLine(facts);
    if (plan.asksCarrier) {
        ++questions;
        facts.driverCarrier = c.carrier;
        plan = planCallerLine(facts);
    }
    // More facts never change the driver.
    EXPECT_EQ(plan.line.fossilDriver, driver.line.fossilDriver);
    EXPECT_EQ(plan.line.fossilPort, driver.line.fossilPort);
    EXPECT_EQ(plan.line.modemStatusPort, driver.line.modemStatusPort);
    EXPECT_EQ(plan.line.modemControlPort, driver.line.modemControlPort);
    outcome.line = lineText(plan.line, plan.connectSpeed);
    outcome.notice = plan.localWorkstation;
    outcome.asked = questions > 0;
    return outcome;
}

// The case as start-up makes it on the fake platform.
Outcome throughStartup(const LineCase& c) {
    FakePlatform fake;
    fake.files.files["TARNWELL.DEF"] = config(c);
    fake.files.files[c.dropName] = c.drop;
    fake.line.carrier = c.carrier;
    Door door(fake.platform);
    prepareStartup(door);
    Outcome outcome;
    try {
        runStartup(door, {c.tail});
    } catch (const ProgramEnd&) {
        // The FOSSIL driver refused the port: the error is logged and the
        // visit ends.
        const std::vector<std::string>& calls = fake.line.calls;
        const std::string port = std::to_string(door.session.lineSpec.fossilPort);
        EXPECT_NE(std::find(calls.begin(), calls.end(), "fossil 04h port " + port), calls.end());
        EXPECT_EQ(fake.files.files["ERRORS.DOR"].rfind("Error initializing Fossil", 0), 0u);
        outcome.line = "ends at the FOSSIL start, port " + port;
        return outcome;
    }
    const LineSpec& s = door.session.lineSpec;
    EXPECT_TRUE(door.session.linePlanned);
    outcome.line = lineText(s, door.session.caller.connectSpeed);
    outcome.notice =
        fake.console.screen().rowText(12).find("LOCAL WORKSTATION MODE") != std::string::npos;
    const std::vector<std::string>& calls = fake.line.calls;
    outcome.asked = std::find(calls.begin(), calls.end(),
                              "in " + std::to_string(s.modemStatusPort)) != calls.end();
    EXPECT_EQ(door.session.localMode, s.commMode == CommMode::Local);
    return outcome;
}

// What main's first look finds for the case.
std::string firstLook(const LineCase& c) {
    FakePlatform fake;
    fake.files.files[c.dropName] = c.drop;
    const std::string text = config(c);
    const FirstLook first = lookAtTheCallersLine(fake.files, &text, c.tail);
    const LineSpec& line = first.plan.line;
    std::string look = line.socketHandle >= 0 ? "handle " + std::to_string(line.socketHandle)
                       : namesStandardIo(line.portName) ? "stdio"
                                                        : "none";
    if (first.dropFile) look += " (read)";
    return look;
}

TEST(LinePlan, TheCallersLineFromItem4TheCommandLineAndTheDropFile) {
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = throughThePlan(c);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.notice, c.notice);
        EXPECT_EQ(outcome.asked, c.asked);
    }
}

// Start-up asks the plan and opens the line it says, with the side effects
// in their order: the FOSSIL start before the drop file, the carrier asked
// only when the plan depends on it, the notice after the name is split.
TEST(LinePlan, StartUpTakesTheLineOfThePlan) {
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = throughStartup(c);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.notice, c.notice);
        // The FOSSIL driver's status calls are not recorded.
        if (c.line.find(" fossil ") == std::string::npos) {
            EXPECT_EQ(outcome.asked, c.asked);
        }
    }
}

TEST(LinePlan, MainsFirstLookAtTheLine) {
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstLook(c), c.look);
    }
}

}  // namespace
}  // namespace tarnwell::testing
