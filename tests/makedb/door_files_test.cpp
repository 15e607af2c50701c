// tarnwell-makedb --door: a whole door around the table, which the checker
// finds ready with no warning; a second run keeps what the sysop edited and
// names what no longer matches the table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/configuration_check.h"
#include "dbase/dbase_library.h"
#include "files/posix_file_system.h"
#include "makedb/door_files.h"
#include "makedb/door_folder.h"
#include "makedb/door_record.h"
#include "makedb/makedb_command.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// The tests run the --door command on small tables and look at the folder it leaves. makeDoor
// writes the input beside the door folder, calls runMakeDb and keeps its messages in out_ and
// err_; doorFiles and read then show the files made, and check runs the checker on them. The
// helpers share the two paths and the two streams. GoogleTest builds a new fixture for each test,
// so no door outlives its test, but a second makeDoor within a test meets the files of the first,
// and the tests of kept files depend on that.
class DoorFilesTest : public ::testing::Test {
protected:
    DoorFilesTest() {
        // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tarnwell-door-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // Only the path is set here. The folder is not created, so a first run has to make it.
        door_ = root_ + "/door";
    }
    // Removes root_ and not door_: the inputs beside the door go too, and a test may point door_
    // at another path under root_.
    ~DoorFilesTest() override { fs::remove_all(root_); }

    std::string file(const std::string& name) const { return root_ + "/" + name; }
    void write(const std::string& path, const std::string& text) const {
        // Binary mode keeps line ends as given. The stream is a temporary, closed at the end of
        // this statement, so the text is in the file before the next step reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a search for text in it fails the
    // test instead of stopping it.
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs tarnwell-makedb --door on `csv` (as in.csv) with `options`.
    int makeDoor(const std::string& csv, const std::vector<std::string>& options = {},
                 const std::string& input = "in.csv") {
        // An empty `csv` writes nothing: the input is then a file already in root_, either in.csv
        // from the run before or a table the test made itself.
        if (!csv.empty()) write(file(input), csv);
        std::vector<std::string> arguments{"--door", door_};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(file(input));
        // The table is named without a folder. It lands in the door folder, where the tests look
        // for it.
        arguments.push_back("BOOKS.DBF");
        // Both streams are emptied before the run, so that a search in them finds the messages of
        // the latest run only.
        out_.str("");
        err_.str("");
        return runMakeDb(arguments, out_, err_);
    }
    // Runs the checker directly on the door folder, apart from the checker lines that the command
    // puts in its own summary.
    CheckReport check() {
        PosixFileSystem files(door_);
        return checkConfiguration(files, CheckOptions{});
    }
    std::vector<std::string> doorFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(door_)) {
            names.push_back(entry.path().filename());
        }
        // A directory_iterator gives names in no set order; sorting lets a test compare the whole
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_, door_;
    std::ostringstream out_, err_;
};

// The first record's notes hold a comma and a line break and so need their quotes; Emma's notes
// are empty. The table has three records, though the text has more lines than that.
const char kBooks[] =
    "title,author,year,read,notes\n"
    "Moby Dick,Herman Melville,1851,T,\"A whale, a captain\nand a ship.\"\n"
    "Emma,Jane Austen,1815,F,\n"
    "Walden,Henry David Thoreau,1854,T,Life in the woods.\n";

TEST_F(DoorFilesTest, AWholeDoorFromACsvIsReadyWithNoWarning) {
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title", "--index=AUTHOR", "--keywords", "notes"}), 1);
    EXPECT_NE(err_.str().find("--keywords notes: the keyword field must be a character field, not M"),
              std::string::npos)
        << err_.str();
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title", "--index=AUTHOR", "--keywords", "author"}), 0)
        << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(doorFiles(),
              (std::vector<std::string>{"AUTHOR.NDX", "BOOKS.DBF", "BOOKS.DBT", "DATABASE.DEF",
                                        "DORINFO1.DEF", "LAYOUT1.LAY", "LAYOUT2.LAY", "LAYOUT3.LAY",
                                        "MENU.SCR", "MENU1.SCR", "MENU2.SCR", "MENU3.SCR",
                                        "TARNWELL.DEF", "TARNWELL.SUM", "TITLE.NDX", "TITLE.TXT"}));
    // The record of what the run wrote: each door file and its checksum,
    // as sha256sum writes them.
    std::string record;
    for (const char* name :
         {"TARNWELL.DEF", "DORINFO1.DEF", "DATABASE.DEF", "TITLE.TXT", "MENU.SCR", "MENU1.SCR",
          "LAYOUT1.LAY", "MENU2.SCR", "LAYOUT2.LAY", "MENU3.SCR", "LAYOUT3.LAY"}) {
        record += sha256Hex(read(door_ + "/" + name)) + "  " + name + "\n";
    }
    EXPECT_EQ(read(door_ + "/TARNWELL.SUM"), record);
    const std::string& summary = out_.str();
    EXPECT_NE(summary.find("wrote " + door_ + "/BOOKS.DBF: 3 records, 5 fields, 2 indexes\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("fields: TITLE:C:9,AUTHOR:C:19,YEAR:N:4,READ:L,NOTES:M\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("tarnwell-check: ready for callers (0 warnings).\n"), std::string::npos)
        << summary;

    const CheckReport report = check();
    EXPECT_TRUE(report.passed()) << formatReport(report);
    EXPECT_EQ(report.count(FindingLevel::Warning), 0) << formatReport(report);

    // Every file in CR LF; the configuration as the door reads it.
    for (const std::string& name : doorFiles()) {
        if (name.find(".DEF") == std::string::npos && name.find(".SCR") == std::string::npos &&
            name.find(".LAY") == std::string::npos && name.find(".TXT") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(name);
        const std::string text = read(door_ + "/" + name);
        ASSERT_FALSE(text.empty());
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r');
        }
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_EQ(read(door_ + "/TARNWELL.DEF"),
              "Local\r\nSysop\r\nDORINFO1.DEF\r\nCOM0\r\nThe Local Board\r\nDATABASE.DEF\r\n"
              "TITLE.TXT\r\n2\r\nMENU.SCR\r\nLAYOUT.LAY\r\n5\r\n60\r\n0\r\n");
    EXPECT_EQ(read(door_ + "/DATABASE.DEF"),
              "BOOKS.DBF\r\nTITLE.NDX\r\nAUTHOR.NDX\r\n1,0,0\r\n101,0,0\r\n2,0,0\r\n4,0,0\r\n"
              "5,0,0\r\n");
    const std::string menu = read(door_ + "/MENU.SCR");
    EXPECT_NE(menu.find("\"1.  by TITLE\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("\"2.  by AUTHOR\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("\"3.  Keyword search (AUTHOR)\""), std::string::npos) << menu;
    EXPECT_NE(read(door_ + "/MENU2.SCR").find("\"AUTHOR: \"\r\n"), std::string::npos);
    // Its searches on text find a key typed in any case, and their screens say so.
    EXPECT_EQ(read(door_ + "/TITLE.NDX").substr(24, 13), std::string("UPPER(TITLE)\0", 13));
    EXPECT_NE(read(door_ + "/MENU1.SCR").find("capitals do not matter"), std::string::npos);
    // Every field with its name as label, the memo last.
    const std::string layout = read(door_ + "/LAYOUT1.LAY");
    EXPECT_NE(layout.find("1,3,2,\"TITLE:  \"\r\n2,4,2,\"AUTHOR: \"\r\n3,5,2,\"YEAR:   \"\r\n"
                          "4,6,2,\"READ:   \"\r\n5,8,2,\"NOTES:  \"\r\n"),
              std::string::npos)
        << layout;
}

TEST_F(DoorFilesTest, ARunAgainKeepsEditedFilesAndNamesWhatNoLongerMatches) {
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title", "--index", "author"}), 0) << err_.str();
    const std::string edited = "13,16,\"Which title? \"\r\n";
    write(door_ + "/MENU1.SCR", edited);
    fs::remove(door_ + "/TITLE.TXT");

    // The same table: the database is rebuilt, the edited screen stays, the
    // missing title comes back.
    ASSERT_EQ(makeDoor(kBooks + std::string("Ulysses,James Joyce,1922,F,\n"),
                       {"--index", "title", "--index", "author"}),
              0)
        << err_.str();
    EXPECT_EQ(read(door_ + "/MENU1.SCR"), edited);
    EXPECT_NE(out_.str().find("  written: TITLE.TXT\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("  kept as they were: TARNWELL.DEF DORINFO1.DEF DATABASE.DEF "
                              "MENU.SCR LAYOUT1.LAY MENU2.SCR LAYOUT2.LAY\n"
                              "  kept as you changed them: MENU1.SCR\n"
                              "  MENU1.SCR differs from this run's; these lines would make it "
                              "match:\n"
                              "    - 13,16,\"Which title? \"\n"
                              "    + 3,10,\"+---"),
              std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("4 records"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("tarnwell-check: ready for callers (0 warnings)."), std::string::npos)
        << out_.str();
    PosixFileSystem files(door_);
    DbaseLibrary dbase(files);
    int table = 0;
    double records = 0;
    int fields = 0;
    ASSERT_EQ(dbase.OpenTable("BOOKS.DBF", table), 0);
    ASSERT_EQ(dbase.TableInfo(table, records, fields), 0);
    EXPECT_EQ(records, 4);
    dbase.CloseTable(table);

    // A table without its author column and with one index, in a door made
    // before tarnwell-makedb kept its record there: every file is the
    // sysop's. The kept files name an index and fields that are gone, and
    // the summary says so, as the checker does.
    fs::remove(door_ + "/TARNWELL.SUM");
    ASSERT_EQ(makeDoor("title,year,read,notes\nEmma,1815,F,\n", {"--index", "year"}), 0)
        << err_.str();
    const std::string& summary = out_.str();
    for (const char* expected : {
             "  kept as they were: DORINFO1.DEF\n"
             "  kept as yours (no TARNWELL.SUM says tarnwell-makedb wrote them): TARNWELL.DEF "
             "DATABASE.DEF TITLE.TXT MENU.SCR\n",
             "  TARNWELL.DEF differs from this run's; these lines would make it match:\n"
             "    - 2\n"
             "    + 1\n",
             "DATABASE.DEF: warning: The index YEAR.NDX beside the table BOOKS.DBF is used by no "
             "search (the door opens only the 2 indexes named here, one per topic).",
             "does not match the table: TARNWELL.DEF (kept) counts 2 topics; the table has 1 index",
             "does not match the table: DATABASE.DEF (kept) names TITLE.NDX for topic 1; this "
             "build wrote YEAR.NDX",
             "DATABASE.DEF (kept) has 5 field groups; the table has 4 fields",
             "DATABASE.DEF:2: The index TITLE.NDX was written by another run",
             "4 mismatches among its 4 entries for 1 record (the index was not rebuilt",
             "LAYOUT1.LAY:5: warning: The label \"YEAR:\" names the field YEAR (field 2), but "
             "the entry shows field 3 (READ)",
             "LAYOUT1.LAY:7: Field 5 is not a field of the table (4 fields)",
         }) {
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    }
    const std::string report = formatReport(check());
    EXPECT_NE(report.find("LAYOUT1.LAY:5: warning: The label \"YEAR:\" names the field YEAR"),
              std::string::npos)
        << report;

    // Made afresh, TARNWELL.DEF and the definition file fit the table; the
    // kept menu offers searches that are now others.
    fs::remove(door_ + "/TARNWELL.DEF");
    fs::remove(door_ + "/DATABASE.DEF");
    ASSERT_EQ(makeDoor("", {"--index", "year", "--keywords", "title"}), 0) << err_.str();
    EXPECT_EQ(out_.str().find("does not match the table"), std::string::npos) << out_.str();
    for (const char* expected : {
             "MENU.SCR:4: warning: The menu offers \"1.  by TITLE\", but search 1 looks records "
             "up by its index's key YEAR.",
             "MENU.SCR:5: warning: The menu offers \"2.  by AUTHOR\", but search 2 is the "
             "keyword search in TITLE.",
         }) {
        EXPECT_NE(out_.str().find(expected), std::string::npos) << expected << "\n" << out_.str();
    }
}

// Run again with other indexes, the door follows its table in every file
// the sysop has not changed since the last run (TARNWELL.SUM tells): a new
// search appears in TARNWELL.DEF, the definition file, the menu and the
// title, a dropped one disappears with its screen and layout; a file the
// sysop changed is kept and named, with the lines that would change it.
TEST_F(DoorFilesTest, ARunAgainFollowsTheTableInTheFilesNotChangedSince) {
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title"}), 0) << err_.str();
    EXPECT_NE(read(door_ + "/MENU.SCR").find("\"TITLE: \""), std::string::npos);  // no menu

    // A second index and a keyword field: three searches.
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title", "--index", "author", "--keywords", "author"}),
              0)
        << err_.str();
    EXPECT_NE(out_.str().find("  written: MENU1.SCR LAYOUT1.LAY MENU2.SCR LAYOUT2.LAY MENU3.SCR "
                              "LAYOUT3.LAY\n"
                              "  written afresh for this run: TARNWELL.DEF DATABASE.DEF TITLE.TXT "
                              "MENU.SCR\n"
                              "  kept as they were: DORINFO1.DEF\n"
                              "  removed, as no search uses them now: LAYOUT.LAY\n"),
              std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("tarnwell-check: ready for callers (0 warnings)."), std::string::npos)
        << out_.str();
    EXPECT_NE(read(door_ + "/TARNWELL.DEF").find("TITLE.TXT\r\n2\r\nMENU.SCR"), std::string::npos);
    EXPECT_EQ(read(door_ + "/DATABASE.DEF"),
              "BOOKS.DBF\r\nTITLE.NDX\r\nAUTHOR.NDX\r\n1,0,0\r\n101,0,0\r\n2,0,0\r\n4,0,0\r\n"
              "5,0,0\r\n");
    const std::string menu = read(door_ + "/MENU.SCR");
    EXPECT_NE(menu.find("\"2.  by AUTHOR\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("\"3.  Keyword search (AUTHOR)\""), std::string::npos) << menu;
    EXPECT_NE(
        read(door_ + "/TITLE.TXT").find("Look records up by TITLE, by AUTHOR or by the words in"),
        std::string::npos)
        << read(door_ + "/TITLE.TXT");
    EXPECT_FALSE(fs::exists(door_ + "/LAYOUT.LAY"));
    const CheckReport ready = check();
    EXPECT_TRUE(ready.passed()) << formatReport(ready);
    EXPECT_EQ(ready.count(FindingLevel::Warning), 0) << formatReport(ready);

    // The sysop words the menu's first entry in their own way; a third
    // index then leaves the menu as it is, named with the lines that would
    // offer the new search.
    std::string edited = menu;
    edited.replace(edited.find("1.  by TITLE"), 12, "1.  By title");
    write(door_ + "/MENU.SCR", edited);
    ASSERT_EQ(makeDoor(kBooks, {"--index", "title", "--index", "author", "--index", "year",
                                "--keywords", "author"}),
              0)
        << err_.str();
    EXPECT_EQ(read(door_ + "/MENU.SCR"), edited);
    EXPECT_NE(out_.str().find("  kept as you changed them: MENU.SCR\n"
                              "  MENU.SCR differs from this run's; these lines would make it "
                              "match:\n"
                              "    - 6,22,\"1.  By title\"\n"
                              "    + 6,22,\"1.  by TITLE\"\n"
                              "    - 10,22,\"3.  Keyword search (AUTHOR)\"\n"
                              "    + 10,22,\"3.  by YEAR\"\n"
                              "    + 12,22,\"4.  Keyword search (AUTHOR)\"\n"),
              std::string::npos)
        << out_.str();
    EXPECT_NE(read(door_ + "/TARNWELL.DEF").find("TITLE.TXT\r\n3\r\nMENU.SCR"), std::string::npos);
    EXPECT_NE(read(door_ + "/MENU3.SCR").find("\"YEAR: \""), std::string::npos);
    EXPECT_NE(read(door_ + "/MENU4.SCR").find("search the words in AUTHOR"), std::string::npos);
    // The kept menu offers its third entry wrongly: the checker says so.
    EXPECT_NE(out_.str().find("MENU.SCR:6: warning: The menu offers \"3.  Keyword search "
                              "(AUTHOR)\", but search 3 looks records up by its index's key "
                              "YEAR."),
              std::string::npos)
        << out_.str();

    // Back to one index: no menu; the other searches' screens and layouts
    // go, the index no search uses is named.
    ASSERT_EQ(makeDoor(kBooks, {"--index", "author"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("  removed, as no search uses them now: LAYOUT1.LAY LAYOUT2.LAY "
                              "LAYOUT3.LAY LAYOUT4.LAY MENU1.SCR MENU2.SCR MENU3.SCR MENU4.SCR\n"),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(read(door_ + "/DATABASE.DEF"),
              "BOOKS.DBF\r\nAUTHOR.NDX\r\n1,0,0\r\n1,0,0\r\n2,0,0\r\n4,0,0\r\n5,0,0\r\n");
    EXPECT_TRUE(fs::exists(door_ + "/LAYOUT.LAY"));
    EXPECT_EQ(read(door_ + "/MENU.SCR"), edited);  // still the sysop's
    for (const char* index : {"TITLE.NDX", "YEAR.NDX"}) {
        EXPECT_NE(out_.str().find(std::string("DATABASE.DEF: warning: The index ") + index +
                                  " beside the table BOOKS.DBF is used by no search"),
                  std::string::npos)
            << out_.str();
    }
    // What the record says, sha256sum says too.
    EXPECT_EQ(std::system(("cd '" + door_ + "' && sha256sum --quiet -c TARNWELL.SUM").c_str()), 0);
    EXPECT_EQ(read(door_ + "/TARNWELL.SUM").find("MENU.SCR"), std::string::npos);
}

TEST_F(DoorFilesTest, ADoorFromAnotherProgramsTable) {
    // This header gives each field's type and width, so the table made from it has a date field
    // for the door to take over.
    write(file("old.csv"), "NAME:C:10,BORN:D,TOWN:C:12\nAnn,1985-02-16,Springfield\n");
    std::ostringstream out, err;
    ASSERT_EQ(runMakeDb({file("old.csv"), file("OLD.DBF")}, out, err), 0) << err.str();
    // The input is a table here. The empty text keeps makeDoor from writing over OLD.DBF.
    ASSERT_EQ(makeDoor("", {}, "OLD.DBF"), 0) << err_.str();
    // No index asked for: the first character field gets one; one search,
    // so no menu: MENU.SCR is the search's own screen.
    EXPECT_NE(out_.str().find("1 record, 3 fields, 1 index"), std::string::npos) << out_.str();
    // The line of field types that a plain CSV header gets is absent, as the input table already
    // has its types.
    EXPECT_EQ(out_.str().find("fields:"), std::string::npos) << out_.str();
    EXPECT_NE(read(door_ + "/MENU.SCR").find("\"NAME: \""), std::string::npos);
    EXPECT_TRUE(fs::exists(door_ + "/LAYOUT.LAY"));
    EXPECT_TRUE(fs::exists(door_ + "/NAME.NDX"));
    const CheckReport report = check();
    EXPECT_TRUE(report.passed()) << formatReport(report);
    EXPECT_EQ(report.count(FindingLevel::Warning), 0) << formatReport(report);
}

// More fields than rows 1 to 22 hold one to a row go two to a row, and
// then the last are left out with a note; wide text takes the rows it wraps
// into; the checker has nothing to warn of.
TEST_F(DoorFilesTest, LayoutsFitRowsOneToTwentyTwo) {
    // One table shape to lay out. The wide fields come first, so the narrow ones are those at the
    // end.
    struct Case {
        int narrow;  // fields C:20
        int wide;    // fields C:200, before them
        bool memo;
        std::string note;  // empty: none
    };
    // Rows 3 to 22 are 20 rows. With two narrow fields to a row they hold 40, so 45 fields leave
    // out F41 to F45. In the last case six fields of 200 use up the room, and F7 to F10 are left
    // out.
    const Case cases[] = {
        {19, 0, true, ""},
        {30, 0, true, ""},
        {45, 0, false, "the layouts have no room for F41, F42, F43, F44, F45"},
        {4, 6, true, "the layouts have no room for F7, F8, F9, F10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.narrow) + " + " + std::to_string(c.wide));
        // A door left from the case before would keep its old layout, so each case starts without
        // one.
        fs::remove_all(door_);
        std::string header, row;
        const int count = c.narrow + c.wide;
        // The values are short on purpose: a wide field must get its rows by the width in the
        // header, not by the text in it.
        for (int k = 1; k <= count; ++k) {
            header += (k > 1 ? "," : "") + std::string("F") + std::to_string(k) +
                      (k <= c.wide ? ":C:200" : ":C:20");
            row += (k > 1 ? "," : "") + std::string(k <= c.wide ? "a b c" : "x");
        }
        if (c.memo) {
            header += ",NOTES:M";
            row += ",some text";
        }
        // The last field is a narrow one. A single index means a single search, so the layout is
        // LAYOUT.LAY without a number. In the last two cases this field is indexed although the
        // layout has no room for it.
        ASSERT_EQ(makeDoor(header + "\n" + row + "\n", {"--index", "F" + std::to_string(count)}), 0)
            << err_.str();
        if (c.note.empty()) {
            EXPECT_EQ(out_.str().find("note:"), std::string::npos) << out_.str();
        } else {
            EXPECT_NE(out_.str().find("note: " + c.note), std::string::npos) << out_.str();
        }
        const CheckReport report = check();
        EXPECT_TRUE(report.passed()) << formatReport(report);
        EXPECT_EQ(report.count(FindingLevel::Warning), 0) << formatReport(report);
        // No two fields start at one place, and each stays on rows 3 to 22.
        const std::string layout = read(door_ + "/LAYOUT.LAY");
        std::istringstream lines(layout);
        std::string line;
        std::vector<std::pair<int, int>> places;
        while (std::getline(lines, line)) {
            int field = 0, rowAt = 0, column = 0;
            // Each line must begin with three numbers. Lines for field 0 show no field of the
            // table and are left out of the row checks below.
            ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d", &field, &rowAt, &column), 3) << line;
            if (field == 0) continue;
            EXPECT_GE(rowAt, 3);
            EXPECT_LE(rowAt, 22);
            places.emplace_back(rowAt, column);
        }
        std::sort(places.begin(), places.end());
        // Once the places are sorted, two fields at the same row and column stand next to each
        // other, so looking at neighbours is enough.
        EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << layout;
    }
}

// The line that says how to try the door names it as this run can start
// it from the door's folder: by the name alone when tarnwell-makedb came
// from the path, else by the full path of the door beside it.
TEST_F(DoorFilesTest, TheTryItLineNamesTheDoorAsItCanBeStarted) {
    const std::string bin = root_ + "/my bin";
    fs::create_directories(bin);
    write(bin + "/tarnwell", "#!/bin/sh\n");
    fs::permissions(bin + "/tarnwell", fs::perms::owner_all);
    write(file("in.csv"), kBooks);
    const struct {
        std::string program;
        std::string command;
    } cases[] = {
        {"tarnwell-makedb", "tarnwell"},
        {bin + "/tarnwell-makedb", "'" + bin + "/tarnwell'"},
        {root_ + "/tarnwell-makedb", "tarnwell"},  // no door beside it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        std::ostringstream out, err;
        ASSERT_EQ(runMakeDb({"--door", door_, file("in.csv"), "BOOKS.DBF"}, out, err, c.program), 0)
            << err.str();
        EXPECT_NE(out.str().find("\nTry it: cd " + door_ + " && " + c.command + "\n"),
                  std::string::npos)
            << out.str();
    }
    EXPECT_EQ(shellWord("/bbs/doors/books"), "/bbs/doors/books");
    EXPECT_EQ(shellWord("it's here"), "'it'\\''s here'");
}

TEST_F(DoorFilesTest, WrongDoorOptions) {
    write(file("in.csv"), kBooks);
    std::ostringstream out, err;
    EXPECT_EQ(runMakeDb({"--keywords", "title", file("in.csv"), file("X.DBF")}, out, err), 2);
    EXPECT_NE(err.str().find("--keywords is for --door"), std::string::npos) << err.str();
    EXPECT_EQ(makeDoor(kBooks, {"--keywords", "isbn"}), 1);
    EXPECT_NE(err_.str().find("--keywords isbn: the table has no such field"), std::string::npos)
        << err_.str();
    // Without --index a number gets the index when no character field can;
    // a table of memos and logicals has nothing to look up.
    ASSERT_EQ(makeDoor("note,n,ok\n" + std::string(300, 'x') + ",5,T\n"), 0) << err_.str();
    EXPECT_NE(out_.str().find("1 record, 3 fields, 1 index"), std::string::npos) << out_.str();
    EXPECT_TRUE(fs::exists(door_ + "/N.NDX"));
    EXPECT_NE(out_.str().find("ready for callers (0 warnings)"), std::string::npos) << out_.str();
    fs::remove_all(door_);
    // A refused run leaves no folder it made behind, whatever refused it.
    EXPECT_EQ(makeDoor("note,ok\n" + std::string(300, 'x') + ",T\n"), 1);
    EXPECT_NE(err_.str().find("the table has no field a search can look up"), std::string::npos)
        << err_.str();
    EXPECT_FALSE(fs::exists(door_));
    EXPECT_EQ(makeDoor("NAME:C:2\nAnn\n"), 1);
    EXPECT_NE(err_.str().find("1 fault, nothing written"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(door_));
    fs::create_directory(door_);
    EXPECT_EQ(makeDoor("NAME:C:2\nAnn\n"), 1);
    EXPECT_TRUE(fs::exists(door_));  // the sysop's own folder stays
    write(file("plain"), "x");
    door_ = file("plain");
    EXPECT_EQ(makeDoor(kBooks), 1);
    EXPECT_NE(err_.str().find(file("plain") + " is not a folder"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace tarnwell

namespace tarnwell {
namespace {

// The files makeDoorFiles writes for each search, word for word: the title's
// list of searches, the menu's entries, each search's screen and its
// layout's heading; for two indexes (one in any case, one of numbers) and a
// keyword field, and for one index alone (no menu).
TEST(DoorFilesOfTheSearches, EachSearchsMenuEntryScreenAndLayoutHeading) {
    DoorTable table;
    table.tableFile = "books.dbf";
    table.fields = {
        {"TITLE", 'C', 30, 0}, {"YEAR", 'N', 4, 0}, {"NOTES", 'C', 40, 0}, {"ABOUT", 'M', 10, 0}};
    table.indexes = {{1, "TITLE.NDX", true}, {2, "YEAR.NDX", false}};
    table.keywordField = 3;
    table.records = 3;
    std::vector<std::string> notes;
    const auto textOf = [](const std::vector<DoorFile>& files, const std::string& name) {
        for (const DoorFile& file : files) {
            if (file.name == name) return file.text;
        }
        return std::string("(no ") + name + ")";
    };
    const auto heading = [&](const std::vector<DoorFile>& files, const std::string& name) {
        const std::string text = textOf(files, name);
        return text.substr(0, text.find("\r\n"));
    };
    const std::string box = "+-----------------------------------------------------------+";
    const std::string year =
        "3,10,\"" + box +
        "\"\r\n"
        "4,10,\"|  BOOKS: find by YEAR                                      |\"\r\n"
        "5,10,\"" +
        box +
        "\"\r\n"
        "8,16,\"Type a number: the first record of it or above is shown.\"\r\n"
        "9,16,\"Just press Enter to start at the first in order.\"\r\n"
        "10,16,\"Then step through with (N)ext and (P)revious.\"\r\n"
        "13,16,\"YEAR: \"\r\n";

    const std::vector<DoorFile> files = makeDoorFiles(table, notes);
    EXPECT_EQ(textOf(files, "TITLE.TXT"),
              "         " + box +
                  "\r\n"
                  "         |                                                           |\r\n"
                  "         |  BOOKS                                                    |\r\n"
                  "         |                                                           |\r\n"
                  "         |  3 records, 4 fields                                      |\r\n"
                  "         |  Look records up by TITLE, by YEAR or by the words in     |\r\n"
                  "         |  NOTES.                                                   |\r\n"
                  "         |                                                           |\r\n"
                  "         " +
                  box + "\r\n");
    EXPECT_EQ(textOf(files, "MENU.SCR"),
              "2,10,\"" + box +
                  "\"\r\n"
                  "3,10,\"|  BOOKS: choose a search                                   |\"\r\n"
                  "4,10,\"" +
                  box +
                  "\"\r\n"
                  "6,22,\"1.  by TITLE\"\r\n"
                  "8,22,\"2.  by YEAR\"\r\n"
                  "10,22,\"3.  Keyword search (NOTES)\"\r\n");
    EXPECT_EQ(textOf(files, "MENU1.SCR"),
              "3,10,\"" + box +
                  "\"\r\n"
                  "4,10,\"|  BOOKS: find by TITLE                                     |\"\r\n"
                  "5,10,\"" +
                  box +
                  "\"\r\n"
                  "8,16,\"Type it, or its first letters; capitals do not matter.\"\r\n"
                  "9,16,\"Just press Enter to start at the first in order.\"\r\n"
                  "10,16,\"Then step through with (N)ext and (P)revious.\"\r\n"
                  "13,16,\"TITLE: \"\r\n");
    EXPECT_EQ(textOf(files, "MENU2.SCR"), year);
    EXPECT_EQ(textOf(files, "MENU3.SCR"),
              "3,10,\"" + box +
                  "\"\r\n"
                  "4,10,\"|  BOOKS: search the words in NOTES                         |\"\r\n"
                  "5,10,\"" +
                  box +
                  "\"\r\n"
                  "7,14,\"Type one or two words to look for in NOTES.\"\r\n"
                  "8,14,\"Any part of a word matches, in capitals or not.\"\r\n");
    EXPECT_EQ(heading(files, "LAYOUT1.LAY"), "0,1,2,\"BOOKS - by TITLE\"");
    EXPECT_EQ(heading(files, "LAYOUT2.LAY"), "0,1,2,\"BOOKS - by YEAR\"");
    EXPECT_EQ(heading(files, "LAYOUT3.LAY"), "0,1,2,\"BOOKS - Keyword search (NOTES)\"");
    EXPECT_EQ(textOf(files, "MENU4.SCR"), "(no MENU4.SCR)");

    table.indexes = {{2, "YEAR.NDX", false}};
    table.keywordField = 0;
    const std::vector<DoorFile> one = makeDoorFiles(table, notes);
    EXPECT_NE(textOf(one, "TITLE.TXT").find("|  Look records up by YEAR.        "),
              std::string::npos);
    EXPECT_EQ(textOf(one, "MENU.SCR"), year);
    EXPECT_EQ(heading(one, "LAYOUT.LAY"), "0,1,2,\"BOOKS\"");
    EXPECT_EQ(textOf(one, "MENU1.SCR"), "(no MENU1.SCR)");
}

}  // namespace
}  // namespace tarnwell
