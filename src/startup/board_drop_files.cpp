/*
 * Fills the door's session from a board's DOOR32.SYS or DOOR.SYS. Values are known by their line's
 * position alone, so each reader reads or skips every line in order up to the last one it needs,
 * and a read added or dropped shifts all that follow. Values that need weighing are kept in locals
 * and settled after the last read.
 */
#include "startup/board_drop_files.h"

#include <string>

#include "common/basic_text.h"
#include "common/text_reader.h"

namespace tarnwell {

namespace {

constexpr int kLocalDisplayOn = -1;
constexpr double kSpeedOfAConnectedLine = 38400;

void skipLines(TextReader& file, int count) {
    for (int i = 0; i < count; ++i) file.readLine();
}

std::string callerName(std::string line) {
    line.append(3, ' ');
    return line;
}

// A node number already given stays, and a 0 or negative number in the file changes nothing.
void takeNode(Door& door, const std::string& line) {
    const double node = numericValue(line);
    if (!door.session.nodeGiven && node > 0) door.session.nodeNumber = numberText(node);
}

std::string token(const std::string& line) {
    return upperCase(trimBlanks(line));
}

}  // namespace

void readDoor32File(Door& door) {
    ScopeGuard scope(door, ErrorScope::Door32);
    DoorSession& session = door.session;
    session.dropFileKind = DropFileKind::Door32;
    TextReader file(door.platform.files.readFile(door.config.dropFilePath));

    const int commType = roundToInt(numericValue(file.readLine()));  // line 1
    const double handle = numericValue(file.readLine());             // line 2
    const double speed = numericValue(file.readLine());              // line 3
    skipLines(file, 2);
    session.userName = callerName(file.readLine());  // line 6
    skipLines(file, 1);
    session.securityLevel = file.readLine();  // line 8
    skipLines(file, 1);
    const double emulation = numericValue(file.readLine());  // line 10
    takeNode(door, file.readLine());                         // line 11

    session.connectSpeed =
        commType == 0 ? std::string("0") : numberText(speed >= 1 ? speed : kSpeedOfAConnectedLine);
    // The handle counts only for type 2, and a socketHandle of 0 or more that is already set wins
    // over the file's.
    if (commType == 2 && session.socketHandle < 0 && handle >= 0) {
        session.socketHandle = roundToInt(handle);
    }
    session.graphicsMode = emulation >= 1 ? 2 : 1;
    session.eightBitLine = true;
    session.localDisplay = kLocalDisplayOn;
}

void readDoorSysFile(Door& door) {
    ScopeGuard scope(door, ErrorScope::DoorSys);
    DoorSession& session = door.session;
    session.dropFileKind = DropFileKind::DoorSys;
    TextReader file(door.platform.files.readFile(door.config.dropFilePath));

    const std::string port = token(file.readLine());        // line 1
    const double speed = numericValue(file.readLine());     // line 2
    const double dataBits = numericValue(file.readLine());  // line 3
    takeNode(door, file.readLine());                        // line 4
    skipLines(file, 5);
    session.userName = callerName(file.readLine());  // line 10
    skipLines(file, 4);
    session.securityLevel = file.readLine();  // line 15
    skipLines(file, 4);
    const std::string graphics = token(file.readLine());  // line 20

    // token has trimmed and upper-cased the port, so "com0:" matches as well.
    const bool local = port.empty() || port == "COM0:" || port == "COM0";
    session.connectSpeed = local ? "0" : numberText(speed);
    session.graphicsMode = graphics == "GR" ? 2 : 1;
    session.eightBitLine = dataBits != 7 && graphics != "7E";
    session.localDisplay = kLocalDisplayOn;
}

}  // namespace tarnwell
