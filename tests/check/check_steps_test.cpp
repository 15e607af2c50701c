// The checks one at a time, over a context made by hand: each judges by the
// records of what the earlier checks read, not by reading their files again,
// and writes its own record only from what it could read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/check_context.h"
#include "check/com_device_check.h"
#include "check/drop_file_check.h"
#include "check/screens_check.h"
#include "support/fake_platform.h"

namespace tarnwell {
namespace {

// A finding as the test expects it: its file, line and level, and a piece
// of its message.
struct Expected {
    std::string file;
    size_t line;
    FindingLevel level;
    std::string fragment;
};

void expectFindings(const Findings& findings, const std::vector<Expected>& expected) {
    ASSERT_EQ(findings.list.size(), expected.size()) << formatReport({findings.list});
    for (size_t i = 0; i < expected.size(); ++i) {
        const CheckFinding& found = findings.list[i];
        SCOPED_TRACE(found.file + ":" + std::to_string(found.line) + ": " + found.message);
        EXPECT_EQ(found.file, expected[i].file);
        EXPECT_EQ(found.line, expected[i].line);
        EXPECT_EQ(found.level, expected[i].level);
        EXPECT_NE(found.message.find(expected[i].fragment), std::string::npos)
            << expected[i].fragment;
    }
}

// TARNWELL.DEF as read, one item per line; no file of the door directory is
// there until a test writes it.
class HandMadeContext : public ::testing::Test {
protected:
    HandMadeContext() {
        ConfigRead read;
        for (size_t i = 0; i < read.items.size(); ++i) read.items[i].line = i + 1;
        read.config.dropFilePath = "DOOR32.SYS";
        read.config.portSetting = "COM1";
        read.config.topicCount = 2;
        read.config.menuScreenFile = "MENU.SCR";
        read.config.layoutFile = "LAYOUT.LAY";
        read.config.timeLimitMinutes = 30;
        context.config = read;
    }

    testing::MemoryFileSystem files;
    DbaseLibrary dbase{files};
    CheckOptions options;
    CheckContext context{files, dbase, options, {}, {}, {}, {}};
};

// The menu of two index searches and the keyword search, each with its
// screen and layout; the first layout shows a field 5.
class SearchesCheck : public HandMadeContext {
protected:
    SearchesCheck() {
        files.files["MENU.SCR"] =
            "7,22,\"1.  by TITLE\"\r\n9,22,\"2.  by AUTHOR\"\r\n11,22,\"3.  Keyword search "
            "(TITLE)\"\r\n";
        for (const char* answer : {"1", "2", "3"}) {
            files.files[std::string("MENU") + answer + ".SCR"] = "14,16,\"Key: \"\r\n";
            files.files[std::string("LAYOUT") + answer + ".LAY"] = "1,5,5,\"Title: \"\r\n";
        }
        files.files["LAYOUT1.LAY"] += "5,6,5,\"Shelf: \"\r\n";
    }
    // The table BOOKS.DBF as checkDatabase would have read it; it is
    // not there.
    static DatabaseRead tableOfTitleAndAuthor(std::vector<std::string> topicKeys) {
        DatabaseRead read;
        read.tableName = "BOOKS.DBF";
        read.shownTableName = "books.dbf";
        read.recordCount = 3;
        read.fieldCount = 2;
        read.keywordField = 1;
        read.fieldNames = {"TITLE", "AUTHOR"};
        read.topicKeys = std::move(topicKeys);
        return read;
    }
};

TEST_F(SearchesCheck, TheMenuAndLayoutsAreHeldAgainstTheTableAsRead) {
    const struct {
        const char* what;
        std::optional<DatabaseRead> database;
        std::vector<Expected> expected;
    } cases[] = {
        {"both indexes open, keyed the other way round",
         tableOfTitleAndAuthor({"AUTHOR", "TITLE"}),
         {{"MENU.SCR", 1, FindingLevel::Warning, "by its index's key AUTHOR."},
          {"MENU.SCR", 2, FindingLevel::Warning, "by its index's key TITLE."},
          {"LAYOUT1.LAY", 2, FindingLevel::Problem, "Field 5 is not a field of the table (2 "}}},
        {"the first index did not open: its entry is not judged",
         tableOfTitleAndAuthor({"", "TITLE"}),
         {{"MENU.SCR", 2, FindingLevel::Warning, "by its index's key TITLE."},
          {"LAYOUT1.LAY", 2, FindingLevel::Problem, "Field 5 is not a field of the table (2 "}}},
        // Without the table the keyword field is unknown, so the door
        // offers the two index searches alone; their keys and the layouts'
        // fields are not judged.
        {"the table did not open",
         std::nullopt,
         {{"MENU.SCR", 3, FindingLevel::Warning, "but the door has 2 searches: the answer 3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        context.database = c.database;
        files.reads.clear();
        expectFindings(checkSearches(context), c.expected);
        for (const std::string& read : files.reads) EXPECT_EQ(read.find(".DBF"), std::string::npos);
    }
}

// A DOOR32.SYS of a caller on the board's socket 7.
std::string door32OnSocket(size_t lines = 11) {
    const char* written[] = {
        "2", "7", "38400", "Synchronet 3.19", "12", "JOHN SMITH", "jsmith", "50", "45", "1", "3"};
    std::string text;
    for (size_t i = 0; i < lines; ++i) text += std::string(written[i]) + "\r\n";
    return text;
}

TEST_F(HandMadeContext, TheDropFileReadDecidesTheLineTheDeviceCheckLooksAt) {
    files.files["DOOR32.SYS"] = door32OnSocket();
    bool probed = false;
    options.probeDevice = [&](const std::string&) {
        probed = true;
        return DeviceProbe{DeviceState::Missing, 0};
    };
    expectFindings(
        checkDropFile(context),
        {{"DOOR32.SYS", 0, FindingLevel::Note, "read as DOOR32.SYS"},
         {"DOOR32.SYS", 0, FindingLevel::Note, "caller \"JOHN SMITH\", speed \"38400\""}});
    ASSERT_TRUE(context.dropFile);
    EXPECT_EQ(context.dropFile->kind, DropFileKind::Door32);
    EXPECT_EQ(context.plan().line.socketHandle, 7);
    // Item 4 says COM1, but the caller is on the socket: no device is opened.
    expectFindings(checkComDevice(context),
                   {{"TARNWELL.DEF", 4, FindingLevel::Note, "on the board's socket"}});
    EXPECT_FALSE(probed);
}

TEST_F(HandMadeContext, ADropFileItsReaderRefusesLeavesNoRecord) {
    files.files["DOOR32.SYS"] = door32OnSocket(5);
    options.probeDevice = [](const std::string&) { return DeviceProbe{DeviceState::Missing, 0}; };
    expectFindings(checkDropFile(context),
                   {{"DOOR32.SYS", 0, FindingLevel::Problem, "As a DOOR32.SYS this drop file"}});
    EXPECT_FALSE(context.dropFile);
    // So the socket it began to name is not taken: every caller meets COM1.
    expectFindings(checkComDevice(context),
                   {{"TARNWELL.DEF", 4, FindingLevel::Problem, "every caller meets"}});
}

}  // namespace
}  // namespace tarnwell
