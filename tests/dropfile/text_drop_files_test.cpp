// CALLINFO.BBS and DORINFOx.DEF as their readers take them; how start-up
// reads them (the scope) is in tests/startup/drop_file_test.cpp.
#include "dropfile/text_drop_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

// CALLINFO.BBS lines, counted from 1.
class CallInfoTest : public ::testing::Test {
protected:
    CallInfoTest() {
        for (int i = 1; i <= 31; ++i) lines.push_back("unused line " + std::to_string(i));
        line(1) = "JOHN SMITH";
        line(4) = "50";
        line(6) = "COLOR";
        line(27) = "8";
        line(28) = "REMOTE";
        line(31) = "2400";
    }
    // Counts from 1, without a range check: number must not exceed the lines the test has left.
    std::string& line(int number) { return lines[number - 1]; }
    // caller and dropLine are not reset, so results of an earlier read stay until the reader sets
    // them again.
    void read(std::string_view lineEnd = "\r\n") {
        readCallInfoFile(joinLines(lines, lineEnd), context, caller, dropLine);
    }

    std::vector<std::string> lines;
    DropFileContext context;
    Caller caller;
    DropFileLine dropLine;
};

TEST_F(CallInfoTest, ReadsTheCallerWhateverEndsTheLines) {
    // A lone carriage return ends a line here too.
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        read(lineEnd);
        EXPECT_EQ(caller.userName, "JOHN SMITH   ");
        EXPECT_EQ(caller.securityLevel, "50");
        EXPECT_EQ(caller.graphicsMode, 2);
        EXPECT_TRUE(dropLine.eightBitLine);
        EXPECT_EQ(caller.connectSpeed, "2400");
        EXPECT_EQ(caller.localDisplay, -1);
    }
}

TEST_F(CallInfoTest, OnlyTheExactSpellingSysopBecomesSysopInCapitals) {
    // The comparison covers the whole line: "Sysop " with a blank behind it is left in its own
    // case. The three added blanks then follow that blank, which makes four.
    const struct {
        const char* line1;
        const char* userName;
    } cases[] = {
        {"Sysop", "SYSOP   "},
        {"SYSOP", "SYSOP   "},
        {"sysop", "sysop   "},
        {"Sysop ", "Sysop    "},
        {" SMITH, JOHN", " SMITH, JOHN   "},  // blanks and commas kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        line(1) = c.line1;
        read();
        EXPECT_EQ(caller.userName, c.userName);
    }
}

TEST_F(CallInfoTest, GraphicsAndLineFormatFromLines6And27) {
    const struct {
        const char* line6;
        const char* line27;
        int graphicsMode;
        bool eightBitLine;
    } cases[] = {
        {"COLOR", "8", 2, true}, {"COLOR", "7", 1, false},  // a 7-bit caller never gets colour
        {"Color", "8", 1, true}, {"MONO", "8", 1, true},   {"MONO", " 7 BITS", 1, false},
        {"COL", "", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line6) + "/" + c.line27);
        line(6) = c.line6;
        line(27) = c.line27;
        read();
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
        EXPECT_EQ(dropLine.eightBitLine, c.eightBitLine);
    }
}

TEST_F(CallInfoTest, ALocalLogOnOnLine28ReplacesTheSpeed) {
    const struct {
        const char* line28;
        const char* line31;
        const char* connectSpeed;
    } cases[] = {
        {"LOCAL", "2400", "LOCAL"},
        {"LOC", "9600", "LOC"},
        {"Local", "9600", "9600"},
        {"REMOTE", "38400", "38400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line28);
        line(28) = c.line28;
        line(31) = c.line31;
        read();
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
    }
}

TEST_F(CallInfoTest, AFileOf30LinesIsInputPastEnd) {
    lines.pop_back();
    EXPECT_EQ(thrownCode([&] { read(); }), ErrorCode::InputPastEndOfFile);
}

TEST_F(CallInfoTest, LinesAfterLine31AreIgnored) {
    lines.push_back("extra");
    read();
    EXPECT_EQ(caller.connectSpeed, "2400");
}

// DORINFOx.DEF lines, counted from 1.
class DorInfoTest : public ::testing::Test {
protected:
    DorInfoTest() {
        lines = {"THE TARN BBS",    "JOHN", "SYSOPSON", "COM1",
                 "2400 BAUD,N,8,1", "0",    "MARY",     "SMITH",
                 "SOMEWHERE",       "1",    "50",       "60"};
    }
    std::string& line(int number) { return lines[number - 1]; }
    void read(std::string_view lineEnd = "\r\n") {
        readDorInfoFile(joinLines(lines, lineEnd), context, caller, dropLine);
    }

    std::vector<std::string> lines;
    DropFileContext context;
    Caller caller;
    DropFileLine dropLine;
};

TEST_F(DorInfoTest, ReadsTheCallerWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        read(lineEnd);
        // First and last name are joined by one blank, with no blanks added at the end as there
        // are for CALLINFO.BBS.
        EXPECT_EQ(caller.userName, "MARY SMITH");
        EXPECT_EQ(caller.securityLevel, "50");
        EXPECT_EQ(caller.connectSpeed, " 2400");
        EXPECT_TRUE(dropLine.eightBitLine);
        EXPECT_EQ(caller.graphicsMode, 2);
        EXPECT_EQ(caller.localDisplay, -1);
    }
}

TEST_F(DorInfoTest, SpeedAndLineFormatFromLines4And5) {
    const struct {
        const char* port;
        const char* speed;
        const char* connectSpeed;
        bool eightBitLine;
    } cases[] = {
        {"COM1", "2400 BAUD,N,8,1", " 2400", true},
        {"COM1", "2400 BAUD,E,7,1", " 2400", false},
        {"COM0", "2400 BAUD,N,8,1", " 0", true},  // local: the speed line is replaced
        {"", "9600 BAUD,E,7,1", " 0", true},
        {"com0", "9600", " 9600", true},  // only COM0 in capitals means local
        {"COM2", "38400 BAUD,N,8,1", " 38400", true},
        {"COM2", "115200", " 115200", true},
        {"COM2", "2400 baud,e,7,1", " 2400", true},  // only an upper-case E
        {"COM2", "LOCAL", " 0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + "/" + c.speed);
        line(4) = c.port;
        line(5) = c.speed;
        read();
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
        EXPECT_EQ(dropLine.eightBitLine, c.eightBitLine);
    }
}

TEST_F(DorInfoTest, GraphicsFromLine10AndTheNodeNumber) {
    // Graphics 1 depends on the command line: it gives mode 2 without a node number and 1 with
    // one. Graphics 2 gives mode 2 either way, and 0, 3 or an empty line give 1.
    const struct {
        const char* graphics;
        bool nodeGiven;
        int graphicsMode;
    } cases[] = {
        {"1", false, 2}, {"1", true, 1},  {"2", true, 2}, {"2", false, 2},
        {"0", false, 1}, {"3", false, 1}, {"", false, 1}, {" 1 ", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.graphics) + (c.nodeGiven ? " node" : " no node"));
        line(10) = c.graphics;
        context.nodeGiven = c.nodeGiven;
        read();
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
    }
}

TEST_F(DorInfoTest, EmptyNamesStillGiveABlank) {
    line(7) = "ALIAS";
    line(8) = "";
    read();
    EXPECT_EQ(caller.userName, "ALIAS ");
}

TEST_F(DorInfoTest, AFileOf11LinesIsInputPastEnd) {
    lines.pop_back();
    EXPECT_EQ(thrownCode([&] { read(); }), ErrorCode::InputPastEndOfFile);
}

}  // namespace
}  // namespace tarnwell::testing
