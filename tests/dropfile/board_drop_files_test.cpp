// DOOR32.SYS and DOOR.SYS as their readers take them; how start-up reads them
// (the scope, the text main kept, the command line) is in
// tests/startup/drop_file_test.cpp.
#include "dropfile/board_drop_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

class Door32Test : public ::testing::Test {
protected:
    Door32Test() {
        lines = {"2",  "7", "38400", "Synchronet 3.19", "12", "JOHN SMITH", "jsmith", "50",
                 "45", "1", "3"};
    }
    // caller and line start fresh at each read, so a value left from an earlier case cannot
    // satisfy an expectation. context is kept, because tests set it before they read.
    void read(std::string_view lineEnd = "\r\n") {
        caller = Caller{};
        line = DropFileLine{};
        readDoor32File(joinLines(lines, lineEnd), context, caller, line);
    }

    std::vector<std::string> lines;
    DropFileContext context;
    Caller caller;
    DropFileLine line;
};

TEST_F(Door32Test, ReadsTheCallerWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        read(lineEnd);
        EXPECT_EQ(line.socketHandle, 7);
        // A number that is not negative comes back with a leading blank, here and in the node
        // number " 3". The level "50" is copied as text and has none.
        EXPECT_EQ(caller.connectSpeed, " 38400");
        EXPECT_EQ(caller.userName, "JOHN SMITH   ");
        EXPECT_EQ(caller.securityLevel, "50");
        EXPECT_EQ(caller.graphicsMode, 2);
        EXPECT_EQ(caller.nodeNumber, " 3");
        EXPECT_TRUE(line.eightBitLine);
        EXPECT_FALSE(line.localLogOn);
        EXPECT_EQ(caller.localDisplay, -1);
    }
}

TEST_F(Door32Test, CommTypeChoosesTheLine) {
    const struct {
        const char* commType;
        const char* handle;
        const char* speed;
        std::optional<int> socketHandle;
        const char* connectSpeed;
    } cases[] = {
        {"0", "0", "38400", std::nullopt, "0"},        // local: speed 0 makes the visit local
        {"1", "1", "19200", std::nullopt, " 19200"},   // serial on the configured port
        {"2", "7", "38400", 7, " 38400"},              // the socket of line 2
        {"2", "-1", "38400", std::nullopt, " 38400"},  // no real socket: the configured port
        {"2", "7", "0", 7, " 38400"},                  // a connected caller is never local
        {"1", "1", "", std::nullopt, " 38400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commType) + " " + c.handle + " " + c.speed);
        lines[0] = c.commType;
        lines[1] = c.handle;
        lines[2] = c.speed;
        read();
        EXPECT_EQ(line.socketHandle, c.socketHandle);
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
    }
}

TEST_F(Door32Test, LineNineIsTheBoardsMinutesLeftWhenPositive) {
    const struct {
        const char* line9;
        // Empty, non-numeric, zero and negative lines all end as 0, so 0 means that the file gave
        // no usable time. Fractions survive: "1.5" gives 1.5 minutes.
        double minutes;
    } cases[] = {{"45", 45}, {"2", 2}, {"1.5", 1.5}, {"", 0}, {"none", 0}, {"0", 0}, {"-3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line9);
        lines[8] = c.line9;
        read("\n");
        EXPECT_EQ(caller.boardMinutesLeft, c.minutes);
    }
}

// The command line's socket and node win over the file's.
TEST_F(Door32Test, TheCommandLineSocketAndNodeWin) {
    context.socketHandle = 9;
    context.nodeGiven = true;
    caller.nodeNumber = " 2";
    // The reader is called directly, because read() would replace caller and with it the node
    // number set above. The file's socket 7 must not be reported either: socketHandle stays empty
    // rather than taking the 9 from context.
    readDoor32File(joinLines(lines), context, caller, line);
    EXPECT_EQ(line.socketHandle, std::nullopt);
    EXPECT_EQ(caller.nodeNumber, " 2");
}

TEST_F(Door32Test, EmulationAboveAsciiIsColour) {
    // An empty emulation counts as 0 and gives mode 1; the values 1, 2 and 4 all give mode 2.
    for (const auto& [emulation, graphics] : std::vector<std::pair<std::string, int>>{
             {"0", 1}, {"1", 2}, {"2", 2}, {"4", 2}, {"", 1}}) {
        SCOPED_TRACE(emulation);
        lines[9] = emulation;
        read();
        EXPECT_EQ(caller.graphicsMode, graphics);
    }
}

TEST_F(Door32Test, AShortFileIsInputPastEnd) {
    lines.pop_back();
    EXPECT_EQ(thrownCode([&] { read(); }), ErrorCode::InputPastEndOfFile);
}

TEST_F(Door32Test, ATwelfthEmptyLineIsIgnored) {
    lines.push_back("");
    read("\n");
    EXPECT_EQ(caller.userName, "JOHN SMITH   ");
}

class DoorSysTest : public ::testing::Test {
protected:
    // The filler carries its own line number, so a reader that takes the wrong line yields a text
    // such as "unused 11" and the failure shows which line it took.
    DoorSysTest() {
        for (int i = 1; i <= 31; ++i) lines.push_back("unused " + std::to_string(i));
        line(1) = "COM1:";
        line(2) = "38400";
        line(3) = "8";
        line(4) = "2";
        line(10) = "JANE DOE";
        line(15) = "30";
        line(20) = "GR";
    }
    // Counts from 1 as the file format does. The index is not checked, so number must lie between
    // 1 and lines.size().
    std::string& line(int number) { return lines[number - 1]; }
    // Resets both results before reading, so cases stay independent. The result is named dropLine
    // because line() is the accessor here.
    void read(std::string_view lineEnd = "\r\n") {
        caller = Caller{};
        dropLine = DropFileLine{};
        readDoorSysFile(joinLines(lines, lineEnd), context, caller, dropLine);
    }

    std::vector<std::string> lines;
    DropFileContext context;
    Caller caller;
    DropFileLine dropLine;
};

TEST_F(DoorSysTest, ReadsTheCallerWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        read(lineEnd);
        EXPECT_EQ(caller.connectSpeed, " 38400");
        EXPECT_TRUE(dropLine.eightBitLine);
        EXPECT_EQ(caller.nodeNumber, " 2");
        EXPECT_EQ(caller.userName, "JANE DOE   ");
        EXPECT_EQ(caller.securityLevel, "30");
        EXPECT_EQ(caller.graphicsMode, 2);
        EXPECT_EQ(caller.localDisplay, -1);
        EXPECT_EQ(dropLine.socketHandle, std::nullopt);
        EXPECT_FALSE(dropLine.localLogOn);
    }
}

TEST_F(DoorSysTest, PortDataBitsAndGraphics) {
    const struct {
        const char* port;
        const char* dataBits;
        const char* graphics;
        const char* connectSpeed;
        bool eightBit;
        int graphicsMode;
    } cases[] = {
        {"COM1:", "8", "GR", " 38400", true, 2},  {"COM0:", "8", "GR", "0", true, 2},  // local
        {"com0:", "8", "NG", "0", true, 1},       {"", "8", "GR", "0", true, 2},
        {"COM2:", "7", "NG", " 38400", false, 1}, {"COM2:", "8", "7E", " 38400", false, 1},
        {"COM1:", "8", "ng", " 38400", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.dataBits + " " + c.graphics);
        line(1) = c.port;
        line(3) = c.dataBits;
        line(20) = c.graphics;
        read();
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
        EXPECT_EQ(dropLine.eightBitLine, c.eightBit);
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
    }
}

TEST_F(DoorSysTest, LineNineteenIsTheBoardsMinutesLeftWhenPositive) {
    line(18) = "7200";  // the seconds left: not used
    for (const auto& [line19, minutes] : std::vector<std::pair<std::string, double>>{
             {"120", 120}, {"2", 2}, {"", 0}, {"unused", 0}, {"0", 0}, {"-1", 0}}) {
        SCOPED_TRACE(line19);
        line(19) = line19;
        read();
        EXPECT_EQ(caller.boardMinutesLeft, minutes);
    }
}

TEST_F(DoorSysTest, AUtf8NameIsTurnedIntoCodePage437) {
    // C3 B6 is an o with diaeresis, which code page 437 holds at 94. The curly quotes have no
    // place there and become plain ones. Both literals are split before the e, because a hex
    // escape would otherwise take that letter as a further digit.
    line(10) =
        "Z\xC3\xB6"
        "e \xE2\x80\x9CZed\xE2\x80\x9D Smith";
    read("\n");
    EXPECT_EQ(caller.userName,
              "Z\x94"
              "e \"Zed\" Smith   ");
}

TEST_F(DoorSysTest, TwentyLinesAreEnoughNineteenAreNot) {
    lines.resize(20);
    read("\n");
    EXPECT_EQ(caller.graphicsMode, 2);
    lines.resize(19);
    EXPECT_EQ(thrownCode([&] { read("\n"); }), ErrorCode::InputPastEndOfFile);
}

}  // namespace
}  // namespace tarnwell::testing
