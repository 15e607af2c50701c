/*
 * Reads the text of two kinds of drop file into the caller's data and the facts about the line.
 * Both readers take the lines strictly in sequence, so a readLine or skipLines call added, dropped
 * or moved shifts the fields after it. The raw values are collected first, and speed, graphics
 * mode and line format are then derived from them. planCallerLine takes a speed below 1 as a local
 * session unless the caller is on a stream.
 */
#include "dropfile/board_drop_files.h"

#include <string>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "common/text_reader.h"

namespace tarnwell {

namespace {

constexpr int kLocalDisplayOn = -1;
constexpr double kSpeedOfAConnectedLine = 38400;

void skipLines(TextReader& file, int count) {
    for (int i = 0; i < count; ++i) file.readLine();
}

// Boards that store UTF-8 names write them so: such a name is turned into
// code page 437 before the SYSOP test, the name split and the
// capitalisation see it.
std::string callerName(const std::string& line) {
    std::string name = boardTextToCp437(line);
    name.append(3, ' ');
    return name;
}

void takeNode(const DropFileContext& context, Caller& caller, const std::string& line) {
    const double node = numericValue(line);
    // A node already given wins, and a number that is not positive leaves the caller's node as it
    // was.
    if (!context.nodeGiven && node > 0) caller.nodeNumber = numberText(node);
}

// The board's minutes left: a positive number, else none (0).
double minutesLeft(const std::string& line) {
    const double minutes = numericValue(line);
    return minutes > 0 ? minutes : 0;
}

std::string token(const std::string& line) {
    return upperCase(trimBlanks(line));
}

}  // namespace

void readDoor32File(std::string_view content, const DropFileContext& context, Caller& caller,
                    DropFileLine& line) {
    TextReader file{std::string(content)};

    const int commType = roundToInt(numericValue(file.readLine()));  // line 1
    const double handle = numericValue(file.readLine());             // line 2
    const double speed = numericValue(file.readLine());              // line 3
    skipLines(file, 2);
    caller.userName = callerName(file.readLine());  // line 6
    skipLines(file, 1);
    caller.securityLevel = file.readLine();                  // line 8
    caller.boardMinutesLeft = minutesLeft(file.readLine());  // line 9
    const double emulation = numericValue(file.readLine());  // line 10
    takeNode(context, caller, file.readLine());              // line 11

    caller.connectSpeed =
        commType == 0 ? std::string("0") : numberText(speed >= 1 ? speed : kSpeedOfAConnectedLine);
    // The handle counts only for type 2 and only while the context has none (below 0); 0 is
    // accepted as a handle.
    if (commType == 2 && context.socketHandle < 0 && handle >= 0) {
        line.socketHandle = roundToInt(handle);
    }
    caller.graphicsMode = emulation >= 1 ? 2 : 1;
    line.eightBitLine = true;
    caller.localDisplay = kLocalDisplayOn;
}

void readDoorSysFile(std::string_view content, const DropFileContext& context, Caller& caller,
                     DropFileLine& line) {
    TextReader file{std::string(content)};

    const std::string port = token(file.readLine());        // line 1
    const double speed = numericValue(file.readLine());     // line 2
    const double dataBits = numericValue(file.readLine());  // line 3
    takeNode(context, caller, file.readLine());             // line 4
    skipLines(file, 5);
    caller.userName = callerName(file.readLine());  // line 10
    skipLines(file, 4);
    caller.securityLevel = file.readLine();  // line 15
    skipLines(file, 3);
    caller.boardMinutesLeft = minutesLeft(file.readLine());  // line 19
    const std::string graphics = token(file.readLine());  // line 20

    const bool local = port.empty() || port == "COM0:" || port == "COM0";
    // Unlike readDoor32File, this keeps a speed below 1 on a named port as it is.
    caller.connectSpeed = local ? "0" : numberText(speed);
    caller.graphicsMode = graphics == "GR" ? 2 : 1;
    // Either sign of seven bits is enough: 8 data bits with 7E still give a 7-bit line, while a
    // number other than 7 with another token gives 8 bits.
    line.eightBitLine = dataBits != 7 && graphics != "7E";
    caller.localDisplay = kLocalDisplayOn;
}

}  // namespace tarnwell
