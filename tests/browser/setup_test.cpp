// Opening the database: the access check, each open failure with its
// message, file errors naming their file, and oversized files.
#include <gtest/gtest.h>

#include "browser/database_setup.h"
#include "browser_world.h"
#include "common/run_time_error.h"

namespace tarnwell::browser_test {
namespace {

// Runs visits against a fake door whose configuration or files were changed beforehand, and checks
// how opening the database succeeds, is refused or fails. A refusal or a failed open ends the
// visit normally, with a message and a pause, while a missing or malformed file surfaces as a
// RunTimeError. Files, watched texts and scripted answers must all be in place before visit() is
// called, since it runs the door to its end. Each test or case builds its own BrowserWorld, so one
// broken file cannot affect the next case.
TEST(BrowserSetup, AccessCheck) {
    struct Case {
        int minimumSecurity;
        const char* securityLevel;
        bool admitted;
    };
    // A minimum of 0 admits even an empty level. Levels compare as numbers: as text "9" would sort
    // above "10" and be admitted. A level that is not a number does not reach 10.
    const Case cases[] = {
        {0, "", true}, {10, "", false}, {10, "10", true}, {10, "9", false}, {10, "abc", false},
    };
    const std::string refusal = "I am sorry, but you don't have the access to view this door.";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimumSecurity) + " / '" + c.securityLevel + "'");
        BrowserWorld w;
        w.f.door.config.minimumSecurity = c.minimumSecurity;
        w.f.door.session.caller.securityLevel = c.securityLevel;
        w.watch(refusal);
        // T1 is the first line of the title, so seeing it means the caller got past the access
        // check. A text that was never seen has row 0.
        w.watch("T1");
        // A refused caller never gets to these answers, which is why scriptDone is not checked
        // here.
        w.script({{nullptr, ""}, {nullptr, "Q"}});
        ASSERT_TRUE(w.visit());
        EXPECT_EQ(w.sighting("T1").callerRow != 0, c.admitted);
        const auto refused = w.sighting(refusal);
        EXPECT_EQ(refused.callerRow, c.admitted ? 0 : 1);
        if (!c.admitted) {
            EXPECT_EQ(refused.callerColumn, 1);
            // No handle and no file read together show that the access check comes before any
            // opening.
            EXPECT_EQ(w.f.door.database.tableHandle, 0);
            EXPECT_TRUE(w.f.fake.files.reads.empty());  // nothing was opened
            // The pauses add up on the fake clock: 4 * 18 / 18.2 is about 3.96 seconds. The
            // tolerance only allows for floating-point rounding.
            EXPECT_NEAR(w.f.fake.clock.pausedSeconds, (2 + 2) * 18 / 18.2, 1e-9);
        }
        expectAt(w.screen(), 22, 1, "Returning to The Test Board");
        EXPECT_EQ(w.f.door.session.visitEnd, c.admitted ? VisitEnd::Returned : VisitEnd::Refused);
    }
}

// Replaces PEOPLE.DEF with one that names the given table and second index; the first index stays
// NAME.NDX. The five number groups describe the table's five fields in order, and the 101 in the
// last makes field 5 the keyword field.
void setDefinition(BrowserWorld& w, const std::string& table, const std::string& secondIndex) {
    w.f.fake.files.files["PEOPLE.DEF"] = table + "\r\nNAME.NDX\r\n" + secondIndex +
                                         "\r\n1,0,0\r\n1,0,0\r\n3,0,0\r\n5,0,0\r\n101,0,0\r\n";
}

TEST(BrowserSetup, OpenFailuresWithTheirMessages) {
    const std::string notify = "Please notify the SYSOP.";
    const std::string memoMessage = "Error opening memo field.  Please inform the SysOp.";
    struct Case {
        const char* name;
        // Called on the case's new world before the visit, so it may replace or erase any fake
        // file.
        std::function<void(BrowserWorld&)> breakIt;
        std::string message;
        bool callerSees;  // else the local screen alone shows it
    };
    const Case cases[] = {
        {"missing table", [](BrowserWorld& w) { setDefinition(w, "NOSUCH.DBF", "CITY.NDX"); },
         "An error has occured in the opening of the database.", true},
        {"not a table", [](BrowserWorld& w) { setDefinition(w, "NAME.NDX", "CITY.NDX"); },
         "An error has occured in the opening of the database.", true},
        {"missing second index",
         [](BrowserWorld& w) { setDefinition(w, "PEOPLE.DBF", "NOSUCH.NDX"); },
         "An error has occured in the opening of the first index.", true},
        {"missing memo file", [](BrowserWorld& w) { w.f.fake.files.files.erase("PEOPLE.DBT"); },
         memoMessage, false},
        {"table name without a dot",
         [](BrowserWorld& w) { setDefinition(w, "PEOPLE", "CITY.NDX"); }, memoMessage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserWorld w;
        c.breakIt(w);
        w.watch(c.message);
        w.watch(notify);
        // No answers are scripted: the visit has to end by itself after the message.
        ASSERT_TRUE(w.visit());
        const auto seen = w.sighting(c.message);
        // The local screen shows the message in every case; callerSees decides only about the
        // caller's side.
        EXPECT_NE(seen.localRow, 0);
        const std::string& wire = w.f.sent();
        if (c.callerSees) {
            EXPECT_EQ(seen.callerRow, 1);
            EXPECT_EQ(seen.callerColumn, 1);
            EXPECT_EQ(w.sighting(notify).callerRow, 2);
            // Looks at the bytes sent as well as the screen, and the CR shows that the message
            // ends its line.
            EXPECT_NE(wire.find(c.message + "\r"), std::string::npos);
        } else {
            // Searching everything sent proves more than the final screen could, where a message
            // might have been shown and then overwritten.
            EXPECT_EQ(wire.find(c.message), std::string::npos);
            EXPECT_EQ(w.sighting(notify).callerRow, 0);
        }
        // 5 * 18 / 18.2 is about 4.95 seconds, the same whether or not the caller saw the message.
        EXPECT_NEAR(w.f.fake.clock.pausedSeconds, (3 + 2) * 18 / 18.2, 1e-9);
        expectAt(w.screen(), 22, 1, "Returning to The Test Board");
        EXPECT_EQ(w.f.door.database.tableHandle, 0);
        EXPECT_EQ(w.f.door.topics[1].indexHandle, 0);  // closed again by the exit
    }
}

// The changed byte is at 32 + 32 + 11 = 75: past the 32-byte file header, the 32-byte descriptor
// of field 1 and the 11-byte name that opens the descriptor of field 2. Unlike a missing table, a
// type letter the door does not know is thrown out of visit() and not shown as a message.
TEST(BrowserSetup, UnknownFieldTypeIsRunTimeError39) {
    BrowserWorld w;
    // The type letter of field 2 (CITY) in the table's header.
    w.f.fake.files.files.at("PEOPLE.DBF").at(32 + 32 + 11) = 'X';
    try {
        w.visit();
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code(), ErrorCode::CaseElseExpected);
    }
}

TEST(BrowserSetup, FileErrorsNameTheirFile) {
    struct Case {
        const char* name;
        const char* file;
        const char* content;  // nullptr: the file is missing
        ErrorCode code;
    };
    // The short contents stop inside an item: "1,0" lacks the third number of its group, "2,30"
    // the text of the menu item, and "1,3,1" the label of the layout entry.
    const Case cases[] = {
        {"missing definition", "PEOPLE.DEF", nullptr, ErrorCode::FileNotFound},
        {"definition without groups", "PEOPLE.DEF", "people.dbf\r\nname.ndx\r\ncity.ndx\r\n",
         ErrorCode::InputPastEndOfFile},
        {"definition cut short", "PEOPLE.DEF", "people.dbf\r\nname.ndx\r\ncity.ndx\r\n1,0\r\n",
         ErrorCode::InputPastEndOfFile},
        {"missing title", "TITLE.TXT", nullptr, ErrorCode::FileNotFound},
        {"empty title", "TITLE.TXT", "", ErrorCode::InputPastEndOfFile},
        {"empty menu screen", "MENU.SCR", "", ErrorCode::InputPastEndOfFile},
        {"menu item cut short", "MENU.SCR", "2,30", ErrorCode::InputPastEndOfFile},
        {"missing search screen", "MENU1.SCR", nullptr, ErrorCode::FileNotFound},
        {"missing layout", "LAYOUT1.DSP", nullptr, ErrorCode::FileNotFound},
        {"layout cut short", "LAYOUT1.DSP", "1,3,1", ErrorCode::InputPastEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserWorld w;
        auto& files = w.f.fake.files.files;
        // A null content and an empty one are different cases: a missing file gives FileNotFound,
        // an empty one InputPastEndOfFile.
        if (c.content) {
            files[c.file] = c.content;
        } else {
            files.erase(c.file);
        }
        // The answers lead as far as the last file tested: Enter leaves the title, 1 reads
        // MENU1.SCR, and the empty key finds the first record, whose display reads LAYOUT1.DSP.
        // Earlier errors leave the rest unused.
        w.script({{nullptr, ""}, {nullptr, "1"}, {nullptr, ""}, {nullptr, "Q"}});
        try {
            w.visit();
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), c.code);
            // The error is checked for its code alone; the file's name is taken from the session,
            // which still holds the file being read when the error was thrown.
            EXPECT_EQ(w.f.door.session.currentFile, c.file);
        }
    }
}

TEST(BrowserSetup, TitleOfMoreThan22LinesShowsTheFirst22) {
    BrowserWorld w;
    std::string title;
    for (int line = 1; line <= 30; ++line) title += "Line" + std::to_string(line) + "\r\n";
    w.f.fake.files.files["TITLE.TXT"] = title;
    w.script({{[](VtermScreen& s) {
                   EXPECT_EQ(s.row(1), "Line1");
                   EXPECT_EQ(s.row(21), "Line21");
                   expectAt(s, 22, 16, "Support your Sysop:");
               },
               "Q"},
              {nullptr, "Q"}});
    ASSERT_TRUE(w.visit());
    const std::string& wire = w.f.sent();
    EXPECT_NE(wire.find("\x1b[22;1HLine22"), std::string::npos);
    EXPECT_EQ(wire.find("Line23"), std::string::npos);
}

TEST(BrowserSetup, DefinitionGroupsBeyond75AreIgnored) {
    BrowserWorld w;
    std::string definition =
        "people.dbf\r\nname.ndx\r\ncity.ndx\r\n1,0,0\r\n1,0,0\r\n3,0,0\r\n5,0,0\r\n101,0,0\r\n";
    // Group 78 would move the keyword field to 78 if it were read. The others are separated by
    // blanks instead of commas, and group 75 must still come out as Numeric.
    for (int group = 6; group <= 80; ++group)
        definition += group == 78 ? "101,0,0\r\n" : "2 0 0\r\n";
    w.f.fake.files.files["PEOPLE.DEF"] = definition;
    EXPECT_EQ(openDatabase(w.f.door), Screen::TitleScreen);
    EXPECT_EQ(w.f.door.database.keywordField, 5);
    EXPECT_EQ(w.f.door.fields.typeCode[75], FieldType::Numeric);
    // Five is the number of fields in the table, however many groups the definition holds.
    EXPECT_EQ(w.f.door.database.fieldCount, 5);
    EXPECT_EQ(w.f.door.database.recordCount, 26);
    EXPECT_EQ(w.f.door.fields.typeCode[3], FieldType::Date);
    EXPECT_EQ(w.f.door.fields.typeCode[4], FieldType::Memo);
    EXPECT_TRUE(w.f.door.database.memoOpen);
    // The definition has city.ndx in small letters; the name is kept in capitals.
    EXPECT_EQ(w.f.door.topics[2].indexFile, "CITY.NDX");
    EXPECT_EQ(w.f.door.topics[2].keyLength, 15);
}

}  // namespace
}  // namespace tarnwell::browser_test
