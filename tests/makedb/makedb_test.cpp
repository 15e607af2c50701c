// The database writer behind tarnwell-makedb: CSV in, a database the readers
// (ours and Perl's XBase::Index) read back; refusals name line and column.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/basic_text.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "files/posix_file_system.h"
#include "makedb/csv_database.h"
#include "makedb/makedb_command.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

// Runs the reader and the writer in turn on one plan, with the CSV given as text and not as a
// path. Whichever stage fails fills `error`. The `&&` keeps the writer from running on a plan the
// reader refused, which the tests of refusals rely on when they expect an empty folder.
bool makeDatabase(const std::string& csv, const std::string& table,
                  const std::vector<IndexSpec>& indexes, std::string& error) {
    DatabaseSpec plan;
    plan.tablePath = table;
    plan.indexes = indexes;
    return readCsvDatabase(csv, plan, error) && writeDatabase(plan, error);
}

// gtest builds a new fixture for each test, so every test starts with an empty folder and no open
// handles. The order of the three members matters: `library` is built on `files`, so it has to
// come after it, and destruction runs backwards, so the library goes before the file system and
// the folder goes last.
class MakeDbTest : public ::testing::Test {
protected:
    // Record and field numbers count from 1. The text comes back at the field's full width, blanks
    // included, so expected values are written padded. The checks are EXPECTs because a function
    // that returns a value cannot use ASSERT; after a failed read the test goes on with whatever
    // text there is.
    std::string field(int table, double record, int number) {
        std::string buffer, text;
        EXPECT_EQ(library.ReadRecord(table, record, buffer), 0);
        EXPECT_EQ(library.GetField(table, number, buffer, text), 0);
        return text;
    }
    // Walks an index from end to end through the library. An empty key with step 0 lands on the
    // first entry, and step +1 moves to the next. Any status but 0 ends the walk, so a read error
    // shows as a list that is too short and not as a failure here.
    std::vector<int> order(int index) {
        std::vector<int> records;
        std::string key;
        double record = 0;
        for (int status = library.IndexMove(index, key, 0, record); status == 0;
             status = library.IndexMove(index, key, +1, record)) {
            records.push_back(int(record));
        }
        return records;
    }

    TempFolder folder;
    PosixFileSystem files;
    DbaseLibrary library{files};
};

// What `command` writes on its standard output.
std::string outputOf(const std::string& command) {
    // Only standard output is caught. If the pipe cannot be opened the result is empty, and the
    // command's exit status is dropped, so a caller has to judge a run by the text it gets.
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

TEST_F(MakeDbTest, RoundTrip) {
    // The input mixes what the reader has to cope with: a byte order mark, CRLF and bare LF line
    // ends, a line break and doubled quotes inside a quoted value, and a blank line. The blank
    // line makes no record, which is why four are counted below. The 700 letters are more than one
    // 512-byte memo block holds.
    const std::string csv =
        "\xEF\xBB\xBFNAME:C:8,BORN:D,SCORE:N:6:1,NOTES:M,OK:L\r\n"
        "Zoë,1985-02-16,12.5,\"two\nlines, \"\"quoted\"\"\",T\r\n"
        "\r\n"
        "Bob,,-3,,no\r\n"
        "Ann,19991231,0.50,\"" +
        std::string(700, 'm') +
        "\",\n"
        "Bob,2026-12-22,+7,─ box,y\n";
    std::string error;
    // An index without a path gets the field's name beside the table. The lower-case "born" still
    // yields BORN.NDX, so field names match in any case and the file takes the table's spelling.
    // SCORE goes to the path given for it.
    ASSERT_TRUE(makeDatabase(csv, folder.file("PEOPLE.DBF"),
                             {{"NAME", ""}, {"born", ""}, {"SCORE", folder.file("S.NDX")}}, error))
        << error;
    // The list is sorted before it is compared, so the test does not depend on the order the
    // folder gives. This local `files` hides the fixture's file system of the same name until the
    // test ends.
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"BORN.NDX", "NAME.NDX", "PEOPLE.DBF", "PEOPLE.DBT",
                                               "S.NDX"}));

    int table = 0, memo = 0;
    // The name has no extension: the library finds PEOPLE.DBF, and for the memo PEOPLE.DBT.
    ASSERT_EQ(library.OpenTable(folder.file("PEOPLE"), table), 0);
    ASSERT_EQ(library.OpenMemo(folder.file("PEOPLE"), memo), 0);
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(table, count, fields), 0);
    EXPECT_EQ(count, 4);
    std::string types;
    for (int f = 1; f <= fields; ++f) {
        std::string letter;
        library.FieldInfo(table, f, letter);
        types += letter;
    }
    EXPECT_EQ(types, "CDNML");

    // The values as stored: text left-aligned and padded to 8, numbers right-aligned in 6 places
    // with one decimal. So -3 becomes "  -3.0", +7 becomes "   7.0", and 0.50 is accepted for one
    // decimal because its last digit is a zero. The ë is byte 89h in code page 437. The fourth
    // column is field 5, as the memo field is checked on its own below.
    const std::vector<std::vector<std::string>> expected = {
        {"Zo\x89     ", "19850216", "  12.5", "T"},
        {"Bob     ", "        ", "  -3.0", "F"},
        {"Ann     ", "19991231", "   0.5", " "},
        {"Bob     ", "20261222", "   7.0", "Y"},
    };
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(field(table, r, 1), expected[r - 1][0]);
        EXPECT_EQ(field(table, r, 2), expected[r - 1][1]);
        EXPECT_EQ(field(table, r, 3), expected[r - 1][2]);
        EXPECT_EQ(field(table, r, 5), expected[r - 1][3]);
    }
    std::string text;
    // The memo is fetched with the text of the record's memo field. The bare LF inside the quoted
    // value is stored as CRLF, and each doubled quote as one.
    ASSERT_EQ(library.GetMemo(memo, field(table, 1, 4), text), 0);
    EXPECT_EQ(text, "two\r\nlines, \"quoted\"");
    // An empty memo value leaves the ten places of the field blank, and asking for the memo of
    // such a blank field gives status 113, not an empty text.
    EXPECT_EQ(field(table, 2, 4), "          ");
    EXPECT_EQ(library.GetMemo(memo, field(table, 2, 4), text), 113);
    ASSERT_EQ(library.GetMemo(memo, field(table, 3, 4), text), 0);
    EXPECT_EQ(text, std::string(700, 'm'));
    ASSERT_EQ(library.GetMemo(memo, field(table, 4, 4), text), 0);
    EXPECT_EQ(text, "\xC4 box");

    int name = 0, born = 0, score = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("NAME"), name, keyLength), 0);
    EXPECT_EQ(keyLength, 8);
    // Equal keys stand in record order: Ann is record 3, then the two Bobs are 2 and 4, then Zoë
    // is 1.
    EXPECT_EQ(order(name), (std::vector<int>{3, 2, 4, 1}));
    ASSERT_EQ(library.OpenIndex(folder.file("BORN"), born, keyLength), 0);
    EXPECT_EQ(keyLength, kDateKeyTextLength);
    // The blank date of record 2 sorts before every real one; 1985, 1999 and 2026 follow.
    EXPECT_EQ(order(born), (std::vector<int>{2, 1, 3, 4}));
    ASSERT_EQ(library.OpenIndex(folder.file("S"), score, keyLength), 0);
    // Numeric keys sort by value: -3, 0.5, 7, 12.5 are records 2, 3, 4, 1.
    EXPECT_EQ(order(score), (std::vector<int>{2, 3, 4, 1}));
    // A numeric index is sought with the number as text, without the padding the field has in the
    // record.
    std::string key = "12.5";
    double record = 0;
    ASSERT_EQ(library.IndexMove(score, key, 0, record), 0);
    EXPECT_EQ(record, 1);
}

// A header line alone is a complete input: it makes a table of no records and an index of no
// entries, and both must still open. No .DBT file is made, as no field is a memo.
TEST_F(MakeDbTest, TableWithoutMemoAndWithoutRows) {
    std::string error;
    ASSERT_TRUE(makeDatabase("CITY:C:20,POP:N:9\n", folder.file("e.dbf"), {{"CITY", ""}}, error))
        << error;
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CITY.NDX", "e.dbf"}));
    int table = 0, index = 0, keyLength = 0;
    // The file is called e.dbf and is asked for as E, so neither case nor extension has to match.
    ASSERT_EQ(library.OpenTable(folder.file("E"), table), 0);
    // Starting at -1 makes sure that the 0 checked below was written by TableInfo.
    double count = -1;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(table, count, fields), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(library.OpenIndex(folder.file("CITY"), index, keyLength), 0);
    std::string key;
    double record = 0;
    // An empty index has no first entry to land on, so the move gives 122, the status that a key
    // not found gives too.
    EXPECT_EQ(library.IndexMove(index, key, 0, record), 122);
}

TEST_F(MakeDbTest, RefusesWhatDoesNotFitAndLeavesNoFiles) {
    const std::string header = "NAME:C:5,BORN:D,SCORE:N:5:1,NOTES:M,OK:L\n";
    struct Case {
        std::string csv;
        std::string index;
        std::string message;
    };
    // Each message is only the part that has to appear. 1.25 has one decimal too many; 1234.5
    // needs six places of five; N:5:4 leaves no place for a digit before the point; LONGERNAME1
    // has 11 characters where a name may have 10. A line break is refused in a C field but allowed
    // in a memo. The arrow U+2192 is byte 1Ah in code page 437, the byte that ends a dBASE III
    // memo, so NOTES cannot hold it.
    const Case cases[] = {
        {header + "Ann,,,,\nAnnabel,,,,\n", "", "line 3, column 1 (NAME): the text is 7"},
        {header + "Ann,1985-02-30,,,\n", "",
         "line 2, column 2 (BORN): \"1985-02-30\" is not a date"},
        {header + "Ann,85-02-16,,,\n", "", "line 2, column 2 (BORN)"},
        {header + "Ann,16.02.1985,,,\n", "", "line 2, column 2 (BORN)"},
        {header + "Ann,,12a,,\n", "", "line 2, column 3 (SCORE): \"12a\" is not a number"},
        {header + "Ann,,1.25,,\n", "", "line 2, column 3 (SCORE): \"1.25\" has more than 1"},
        {header + "Ann,,1234.5,,\n", "", "line 2, column 3 (SCORE): \"1234.5\" does not fit"},
        {header + "Ann,,,,maybe\n", "", "line 2, column 5 (OK)"},
        {header + "\xE2\x82\xAC,,,,\n", "", "line 2, column 1 (NAME): the character U+20AC"},
        {header + "Ann,,,\xE6\x97\xA5,\n", "", "line 2, column 4 (NOTES): the character U+65E5"},
        {header + "\xC3,,,,\n", "", "line 2, column 1 (NAME): not valid UTF-8"},
        {header + "\"A\nB\",,,,\n", "", "line 2, column 1 (NAME): a control character"},
        {header + "Ann,,,\xE2\x86\x92,\n", "", "line 2, column 4 (NOTES): the byte 1Ah"},
        {header + "Ann,,\n", "", "line 2: 3 values for 5 fields"},
        {header + "\"Ann,,,,\n", "", "line 2, column 1: a quote is not closed"},
        {"version,SCORE:X\n", "", "line 1, column 2: field SCORE: unknown type"},
        {"NAME:X:5\n", "", "line 1, column 1: field NAME: unknown type"},
        {"NAME:C\n", "", "line 1, column 1: \"NAME:C\": a C or N field needs a width"},
        {"NAME:C:255\n", "", "line 1, column 1: field NAME: a character field is 1 to 254"},
        {"A:C:1,SCORE:N:5:4\n", "", "line 1, column 2: field SCORE: a numeric field"},
        {"LONGERNAME1:C:5\n", "", "line 1, column 1: field name \"LONGERNAME1\""},
        {"A:C:1,a:N:2\n", "", "field A is named twice"},
        {"", "", "line 1: the first line must name the fields"},
        {header, "MISSING", "index on MISSING: the table has no such field"},
        {header, "NOTES", "index on NOTES: a memo field cannot be indexed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        std::string error;
        std::vector<IndexSpec> indexes;
        // An empty index name in a case means that no index is asked for; it is not passed on as a
        // field name.
        if (!c.index.empty()) indexes.push_back({c.index, ""});
        EXPECT_FALSE(makeDatabase(c.csv, folder.file("OUT.DBF"), indexes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // All cases share one folder, and it is looked at after each one. A half-written table or
        // a temporary file therefore fails under the case that left it.
        EXPECT_TRUE(folder.files().empty());
    }
}

// Exit codes are part of what is tested: 2 for a command line that is wrong in itself, 1 for input
// that cannot be read or does not fit, 0 for success and also for help and version.
TEST_F(MakeDbTest, CommandLine) {
    folder.write("in.csv", "NAME:C:5,N:N:3\nAnn,1\nBob,2\n");
    folder.write("bad.csv", "NAME:C:2\nAnn\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string output;  // expected in the messages
    };
    // Options take their value either as the next argument or after an equals sign; the last case
    // uses both forms at once. It is also the one case that writes files, so the folder checked
    // after the loop shows its output and nothing from the failed runs before it.
    const Case cases[] = {
        {{}, 2, "usage: tarnwell-makedb"},
        {{"--help"}, 0, "NAME:TYPE[:WIDTH[:DECIMALS]]"},
        {{"--version"}, 0, "tarnwell-makedb 1.92\n"},
        {{"--bogus", "a", "b"}, 2, "unknown option --bogus"},
        {{"--index"}, 2, "--index needs a value"},
        {{"--index-any-case=", folder.file("in.csv"), folder.file("X.DBF")}, 2,
         "--index-any-case needs a field name"},
        {{"--index-any-case", "N", folder.file("in.csv"), folder.file("X.DBF")}, 1,
         "index on N in any case: only a character field has letters to upper-case, and N is "
         "of type N"},
        {{folder.file("none.csv"), folder.file("X.DBF")}, 1,
         "cannot read " + folder.file("none.csv") + ": No such file or directory"},
        {{folder.file("NONE.DBF"), folder.file("X.DBF")}, 1, "NONE.DBF: the table is not there"},
        {{folder.file("bad.csv"), folder.file("X.DBF")}, 1, "line 2, column 1 (NAME)"},
        {{"--index", "NAME=" + folder.file("BY_NAME.NDX"), "--index=N", folder.file("in.csv"),
          folder.file("X.DBF")},
         0,
         "2 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::ostringstream out, err;
        EXPECT_EQ(runMakeDb(c.arguments, out, err), c.exitCode);
        // Both streams are searched as one, so this loop does not say which of them a message
        // belongs to. The loop over `wrong` below is the one that tells them apart.
        EXPECT_NE((out.str() + err.str()).find(c.output), std::string::npos)
            << out.str() << err.str();
    }
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"BY_NAME.NDX", "N.NDX", "X.DBF", "bad.csv", "in.csv"}));

    // A wrong command line is one line that says what is wrong and one that
    // says where to read more, not the whole help.
    const std::string tryHelp = "Try 'tarnwell-makedb --help' for more information.\n";
    // The test makes none of the files named here. The exit code is still 2 and not 1, so the
    // arguments are judged before the input is opened.
    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{"--bogus", "a", "b"}, "tarnwell-makedb: unknown option --bogus\n"},
        {{"a.csv", "--dates"}, "tarnwell-makedb: --dates needs a value\n"},
        {{"a.csv"}, "tarnwell-makedb: give the input file and the table to write\n"},
        {{"a.csv", "B.DBF", "C.DBF"},
         "tarnwell-makedb: one input file and one table to write, not 3 files\n"},
        {{"--dates=jp", "a.csv", "B.DBF"},
         "tarnwell-makedb: --dates takes iso, us or eu, not \"jp\"\n"},
        {{"--encoding=", "a.csv", "B.DBF"},
         "tarnwell-makedb: --encoding needs an encoding, such as CP850\n"},
        {{"--threads=0", "a.csv", "B.DBF"},
         "tarnwell-makedb: --threads takes a number of threads from 1 up, not \"0\"\n"},
        {{"--threads", "many", "a.csv", "B.DBF"},
         "tarnwell-makedb: --threads takes a number of threads from 1 up, not \"many\"\n"},
    };
    for (const auto& [arguments, message] : wrong) {
        SCOPED_TRACE(message);
        std::ostringstream out, err;
        EXPECT_EQ(runMakeDb(arguments, out, err), 2);
        // The whole of the error stream is compared, so a further line such as the full help would
        // fail, and standard output has to stay empty.
        EXPECT_EQ(err.str(), message + tryHelp);
        EXPECT_EQ(out.str(), "");
    }
}

// Runs tarnwell-makedb on `csv` (written to in.csv) with `options`; the
// messages in `messages`.
int runOnCsv(const TempFolder& folder, const std::string& csv,
             const std::vector<std::string>& options, std::string& messages) {
    // Each call writes in.csv anew and always names OUT.DBF as the table, so a test can call this
    // again and again in one folder. Line numbers in the messages count from the first line of
    // `csv`.
    folder.write("in.csv", csv);
    std::vector<std::string> arguments = options;
    arguments.push_back(folder.file("in.csv"));
    arguments.push_back(folder.file("OUT.DBF"));
    std::ostringstream out, err;
    const int code = runMakeDb(arguments, out, err);
    // Only the error stream is handed back; the summary on standard output is dropped. Tests that
    // need it call runMakeDb themselves.
    messages = err.str();
    return code;
}

TEST_F(MakeDbTest, SaysWhichLeftoversOfAStoppedRunItRemoved) {
    // This local folder hides the fixture's one, so the leftover, the input and the table all lie
    // in it.
    TempFolder folder;
    // The name is that of the table about to be written with a temporary suffix. That is how the
    // run for OUT.DBF recognises the file as one of its own leftovers; it must remove it, say so,
    // and still succeed.
    folder.write("OUT.DBF.tmp4194000-1", "half a table of a killed run");
    std::string messages;
    ASSERT_EQ(runOnCsv(folder, "NAME:C:5\nAda\n", {}, messages), 0) << messages;
    EXPECT_NE(messages.find("tarnwell-makedb: removed "), std::string::npos) << messages;
    EXPECT_NE(messages.find("OUT.DBF.tmp4194000-1, left by a build that was stopped"),
              std::string::npos)
        << messages;
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"OUT.DBF", "in.csv"}));
}

TEST_F(MakeDbTest, EveryFaultOfTheCsvInOneRun) {
    // 55 faulty rows among good ones; a quoted value over two lines moves
    // the line numbers after it.
    std::string csv = "NAME:C:4,BORN:D,NOTE:M\nAnn,,\"two\nlines\"\n";
    std::vector<std::pair<int, bool>> faulty;  // line, and whether NAME is too long
    int line = 4;
    for (int i = 0; i < 60; ++i, ++line) {
        // This test has to come first, as the rows it picks are odd ones that would otherwise get
        // a bad date. It holds for i = 11, 23, 35, 47 and 59, which leaves 55 faulty rows of 60:
        // 30 with a long name and 25 with month 13.
        if (i % 12 == 11) {
            csv += "good,,\n";
        } else if (i % 2 == 0) {
            csv += "toolong,,\n";
            faulty.push_back({line, true});
        } else {
            csv += "ok,1985-13-01,\n";
            faulty.push_back({line, false});
        }
    }
    std::string messages;
    EXPECT_EQ(runOnCsv(folder, csv, {}, messages), 1);
    // The loop below reads faulty[0] to faulty[49], so the test stops here if the rows made do not
    // give the number it counts on.
    ASSERT_EQ(faulty.size(), 55u);
    std::istringstream lines(messages);
    std::string text;
    // The first 50 faults are named one to a line, in the order of the rows. Then one line counts
    // the other 5 and one gives the total, and the last getline shows that nothing follows.
    for (int k = 0; k < 50; ++k) {
        ASSERT_TRUE(std::getline(lines, text));
        const std::string where =
            "in.csv: line " + std::to_string(faulty[k].first) + ", column " +
            (faulty[k].second ? "1 (NAME): the text is 7" : "2 (BORN): \"1985-13-01\"");
        EXPECT_NE(text.find(where), std::string::npos) << where << " in " << text;
    }
    ASSERT_TRUE(std::getline(lines, text));
    EXPECT_NE(text.find("and 5 more faults"), std::string::npos) << text;
    ASSERT_TRUE(std::getline(lines, text));
    EXPECT_NE(text.find("55 faults, nothing written"), std::string::npos) << text;
    EXPECT_FALSE(std::getline(lines, text));
    EXPECT_EQ(folder.files(), std::vector<std::string>{"in.csv"});

    // A quote left open ends the reading: the faults before it are named.
    EXPECT_EQ(runOnCsv(folder, "NAME:C:2\nAnn\nBo\n\"Cy\nDi\n", {}, messages), 1);
    EXPECT_EQ(messages,
              "tarnwell-makedb: " + folder.file("in.csv") +
                  ": line 2, column 1 (NAME): the text is 3 characters long, the field holds 2\n"
                  "tarnwell-makedb: " + folder.file("in.csv") +
                  ": line 4, column 1: a quote is not closed\n"
                  "tarnwell-makedb: " + folder.file("in.csv") + ": 2 faults, nothing written\n");
}

TEST_F(MakeDbTest, EveryFaultOfARowIsNamed) {
    std::string messages;
    EXPECT_EQ(runOnCsv(folder,
                       "NAME:C:2,BORN:D,N:N:4:1,OK:L\nAl,,1,T\nAnnie,1985-13-01,100,maybe\n"
                       "Bo,,12345,\n",
                       {}, messages),
              1);
    const std::string at = "tarnwell-makedb: " + folder.file("in.csv") + ": ";
    EXPECT_EQ(messages,
              at + "line 3, column 1 (NAME): the text is 5 characters long, the field holds 2\n" +
                  at + "line 3, column 2 (BORN): \"1985-13-01\" is not a date (YYYY-MM-DD or "
                       "YYYYMMDD)\n" +
                  at + "line 3, column 3 (N): \"100\" does not fit N:4:1: 4 places including "
                       "the point and 1 decimal\n" +
                  at + "line 3, column 4 (OK): \"maybe\" is not a logical value (T, F, Y, N, ?)\n" +
                  at + "line 4, column 3 (N): \"12345\" does not fit N:4:1: 4 places including "
                       "the point and 1 decimal\n" +
                  at + "5 faults in 2 rows, nothing written\n");
    EXPECT_EQ(folder.files(), std::vector<std::string>{"in.csv"});
    // Without decimals the width is the places, a minus sign among them.
    EXPECT_EQ(runOnCsv(folder, "N:N:2\n-10\n", {}, messages), 1);
    EXPECT_NE(messages.find("\"-10\" does not fit N:2: 2 places including the minus sign"),
              std::string::npos)
        << messages;
}

// A row holds at most 128 values (a table's most fields) and 16 MB: one
// with more is refused as soon as it passes the bound and read past in
// constant memory, and the rows after it are read as rows.
TEST_F(MakeDbTest, ARowOfTooManyValuesIsRefusedAtTheBound) {
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += "x,";
    std::string messages;
    EXPECT_EQ(runOnCsv(folder, "A:C:1,B:C:1\n" + wide + "\"q,\nq\"\nyy,z\nx,y\n", {}, messages), 1);
    const std::string at = "tarnwell-makedb: " + folder.file("in.csv") + ": ";
    EXPECT_EQ(messages,
              at + "line 2: more than 128 values (a dBASE III table has at most 128 fields)\n" +
                  at + "line 4, column 1 (A): the text is 2 characters long, the field holds 1\n" +
                  at + "2 faults, nothing written\n");
    // A header of more than 128 names says so.
    EXPECT_EQ(runOnCsv(folder, wide + "\nx\n", {}, messages), 1);
    EXPECT_EQ(messages,
              at + "line 1: more than 128 values (a dBASE III table has at most 128 fields)\n");
    // Three values of 6 MB are more than a row holds.
    const std::string big(6u << 20, 'm');
    EXPECT_EQ(runOnCsv(folder, "A:M,B:M,C:M\n" + big + "," + big + "," + big + "\nx,y,z\n", {},
                       messages),
              1);
    EXPECT_EQ(messages, at + "line 2: the values of the row are longer than 16 MB together\n" +
                            at + "1 fault, nothing written\n");

    // The reader's memory: slots of long values give it back.
    std::istringstream in("a," + std::string(3u << 20, 'v') + "\nb,c\n");
    CsvReader reader(in);
    std::vector<std::string> values;
    int line = 0;
    std::string error;
    ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row);
    ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row);
    EXPECT_LT(values[1].capacity(), size_t(2) << 20);
}

TEST_F(MakeDbTest, PlainHeadersSeparatorsAndTheSummary) {
    struct Case {
        std::string fileName;
        std::string csv;
        std::vector<std::string> options;
        std::string output;  // the standard output, whole
    };
    // A header without types has its fields worked out from the values. 1.1 and 12 need two
    // digits, the point and one decimal, which gives N:4:1; "a, b; c" is 7 characters, C:7. With
    // semicolons between values 12,5 is a decimal number, while with tabs 1,2 stays text. zip:N
    // overrides the guess, and 02134 then needs only four places. A typed header has nothing to
    // guess, so the summary has no line of fields.
    const Case cases[] = {
        {"in.csv", "version,codename,created\n1.1,Buzz,1993-08-16\n12,Bookworm,2021-08-14\n",
         {},
         "wrote OUT.DBF: 2 records, 3 fields, 0 indexes\n"
         "fields: VERSION:N:4:1,CODENAME:C:8,CREATED:D\n"},
        {"in.csv", "name;price\nAnn;12,5\n", {"--index", "name"},
         "wrote OUT.DBF: 1 record, 2 fields, 1 index\nfields: NAME:C:3,PRICE:N:4:1\n"},
        {"in.tsv", "name\tnote\nAnn\ta, b; c\n", {},
         "wrote OUT.DBF: 1 record, 2 fields, 0 indexes\nfields: NAME:C:3,NOTE:C:7\n"},
        {"in.csv", "name|n\nAnn|1\n", {"--separator=|"},
         "wrote OUT.DBF: 1 record, 2 fields, 0 indexes\nfields: NAME:C:3,N:N:1\n"},
        {"in.txt", "a,b\tc\n1,2\t3\n", {"--separator", "tab"},
         "wrote OUT.DBF: 1 record, 2 fields, 0 indexes\nfields: A_B:C:3,C:N:1\n"},
        {"in.csv", "zip,n\n02134,1\n", {"--field", "zip:N", "--field=N:C:4"},
         "wrote OUT.DBF: 1 record, 2 fields, 0 indexes\nfields: ZIP:N:4,N:C:4\n"},
        {"in.csv", "NAME:C:3\nAnn\n", {}, "wrote OUT.DBF: 1 record, 1 field, 0 indexes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        folder.write(c.fileName, c.csv);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(folder.file(c.fileName));
        arguments.push_back("OUT.DBF");
        std::ostringstream out, err;
        const std::string here = std::filesystem::current_path();
        // The run is made from inside the folder so that the table can be given as plain OUT.DBF
        // and the summary can be compared whole. The working folder belongs to the entire process.
        // The check in between is an EXPECT for that reason: an ASSERT would leave the test before
        // the old folder is set again.
        std::filesystem::current_path(folder.path());
        EXPECT_EQ(runMakeDb(arguments, out, err), 0) << err.str();
        std::filesystem::current_path(here);
        EXPECT_EQ(out.str(), c.output);
        EXPECT_EQ(err.str(), "");
        // The folder is emptied so that the table, the indexes and the input of one case cannot
        // affect the next.
        for (const std::string& name : folder.files()) ::unlink(folder.file(name).c_str());
    }
    std::string messages;
    EXPECT_EQ(runOnCsv(folder, "a\n1\n", {"--separator=ab"}, messages), 2);
    EXPECT_NE(messages.find("--separator takes one character"), std::string::npos) << messages;
    // A field that no column bears gives 1 and not 2, since only the CSV's header can show that
    // the name is wrong.
    EXPECT_EQ(runOnCsv(folder, "a\n1\n", {"--field", "b:N"}, messages), 1);
    EXPECT_NE(messages.find("--field b:N: no column is named b"), std::string::npos) << messages;
}

TEST_F(MakeDbTest, UnmappableCharactersGetTheCharacterAsked) {
    std::string messages;
    const std::string csv = "NAME:C:8\n\xE4\xB8\xAD\xE6\x96\x87 ok\n\xD0\x96\n";
    EXPECT_EQ(runOnCsv(folder, csv, {}, messages), 1);
    EXPECT_NE(messages.find("line 2, column 1 (NAME): the character U+4E2D has no code page 437 "
                            "form (nor a near one)"),
              std::string::npos)
        << messages;
    EXPECT_EQ(runOnCsv(folder, csv, {"--unmappable=?"}, messages), 0) << messages;
    EXPECT_EQ(messages,
              "tarnwell-makedb: warning: 3 characters had no code page 437 form nor a near one "
              "and were replaced by \"?\"\n");
    int table = 0;
    ASSERT_EQ(library.OpenTable(folder.file("OUT"), table), 0);
    EXPECT_EQ(field(table, 1, 1), "?? ok   ");
    EXPECT_EQ(field(table, 2, 1), "?       ");
    library.CloseTable(table);
    EXPECT_EQ(runOnCsv(folder, csv, {"--unmappable=??"}, messages), 2);
    EXPECT_NE(messages.find("--unmappable takes one plain ASCII character"), std::string::npos);
}

// A folder given as input says so; a pipe is read twice through a nameless
// copy, so that its fields can be guessed.
TEST_F(MakeDbTest, InputsThatAreNoPlainFiles) {
    // The extension of the input decides what it is taken for, so the same mistake reads "not a
    // CSV file" for in.csv and "not a table" for OLD.DBF.
    ASSERT_EQ(::mkdir(folder.file("in.csv").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("OLD.DBF").c_str(), 0755), 0);
    std::ostringstream out, err;
    EXPECT_EQ(runMakeDb({folder.file("in.csv"), folder.file("X.DBF")}, out, err), 1);
    EXPECT_EQ(err.str(), "tarnwell-makedb: " + folder.file("in.csv") + " is a folder, not a CSV file\n");
    // The stream is emptied because the next check compares all of it.
    err.str("");
    EXPECT_EQ(runMakeDb({folder.file("OLD.DBF"), folder.file("X.DBF")}, out, err), 1);
    EXPECT_EQ(err.str(), "tarnwell-makedb: " + folder.file("OLD.DBF") + " is a folder, not a table\n");
    ::rmdir(folder.file("in.csv").c_str());
    ::rmdir(folder.file("OLD.DBF").c_str());

    ASSERT_EQ(::mkfifo(folder.file("pipe.csv").c_str(), 0600), 0);
    // Opening a named pipe for writing waits until someone opens it for reading. On the test's own
    // thread that would wait forever, as the run that reads the pipe comes only afterwards.
    std::thread writer([&] {
        std::ofstream(folder.file("pipe.csv"), std::ios::binary) << "name,n\nAnn,1\nBob,22\n";
    });
    std::ostringstream pipeOut, pipeErr;
    EXPECT_EQ(runMakeDb({folder.file("pipe.csv"), folder.file("P.DBF")}, pipeOut, pipeErr), 0)
        << pipeErr.str();
    // The thread uses the test's folder by reference and has to be joined before it goes out of
    // scope. The check of the run above is an EXPECT, so a failed exit code does not skip the
    // join.
    writer.join();
    EXPECT_NE(pipeOut.str().find("2 records"), std::string::npos) << pipeOut.str();
    EXPECT_NE(pipeOut.str().find("fields: NAME:C:3,N:N:2"), std::string::npos) << pipeOut.str();
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"P.DBF", "pipe.csv"}));  // no copy left
    int table = 0;
    ASSERT_EQ(library.OpenTable(folder.file("P"), table), 0);
    EXPECT_EQ(field(table, 2, 2), "22");
}

TEST_F(MakeDbTest, NearestFormsOfCharactersCodePage437Lacks) {
    struct Case {
        std::string value;  // UTF-8, in a field C 6
        std::string stored;  // code page 437; empty: refused
        std::string message;  // without --strict (the count, or the refusal)
        std::string strictMessage;
    };
    // A replacement can be longer than what it replaces: the dash U+2014 becomes two hyphens and
    // the euro sign EUR. The width is checked afterwards, so "abc" and two dashes come to 7
    // characters and are refused in a field of 6. The count in the message is of characters
    // replaced, not of those written. The literal of the euro case is split in two because a hex
    // escape would take the 5 as one more digit.
    const Case cases[] = {
        {"\xE2\x80\x9CHi\xE2\x80\x9D", "\"Hi\"  ", "2 characters had no code page 437 form",
         "the character U+201C has no code page 437 form"},
        {"a\xE2\x80\x94z", "a--z  ", "1 character had", "U+2014"},
        {"S\xC3\xB8ren", "Soren ", "1 character had", "U+00F8"},
        {"T\xC5\x8Dky\xC5\x8D", "Tokyo ", "2 characters had", "U+014D"},
        {"\xE2\x82\xAC" "5", "EUR5  ", "1 character had", "U+20AC"},
        {"Zo\xC3\xAB", "Zo\x89   ", "", ""},  // in code page 437: no replacement
        {"\xE4\xB8\xAD", "", "the character U+4E2D has no code page 437 form (nor a near one)",
         "U+4E2D"},
        {"abc\xE2\x80\x94\xE2\x80\x94", "", "the text is 7 characters long", "U+2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (const bool strict : {false, true}) {
            std::string messages;
            const int code = runOnCsv(folder, "NAME:C:4,WORD:C:6\nx," + c.value + "\n",
                                      strict ? std::vector<std::string>{"--strict"}
                                             : std::vector<std::string>{},
                                      messages);
            // An empty expected message means that nothing at all may be said, as for ë, which
            // code page 437 has.
            const std::string& expected = strict ? c.strictMessage : c.message;
            if (!expected.empty()) {
                EXPECT_NE(messages.find(expected), std::string::npos) << messages;
            } else {
                EXPECT_EQ(messages, "");
            }
            // A row is written if the case has a stored form and, with --strict, if the value
            // needed no replacement. A filled strictMessage is what marks a value that did.
            const bool written = !c.stored.empty() && (!strict || c.strictMessage.empty());
            EXPECT_EQ(code, written ? 0 : 1) << messages;
            if (!written) {
                EXPECT_NE(messages.find("line 2, column 2 (WORD)"), std::string::npos);
                continue;
            }
            int table = 0;
            ASSERT_EQ(library.OpenTable(folder.file("OUT"), table), 0);
            EXPECT_EQ(field(table, 1, 2), c.stored);
            // The table is closed and deleted before the next round, so that no round can pass by
            // reading what an earlier one wrote.
            library.CloseTable(table);
            ::unlink(folder.file("OUT.DBF").c_str());
        }
    }
}

TEST_F(MakeDbTest, DatesInTheOrderChosen) {
    struct Case {
        std::string order;  // --dates
        std::string written;
        std::string stored;  // empty: refused
    };
    // The two forms that start with the year are taken under every order. The order chosen is
    // never bent to rescue a value: 16/02/1985 under us would be month 16 and is refused. So are
    // years of two digits, separators that differ within one date, a trailing slash, and days the
    // month lacks, such as 31 April; 29 February 2000 is a leap day and is stored.
    const Case cases[] = {
        {"", "1985-02-16", "19850216"},
        {"iso", "19850216", "19850216"},
        {"iso", "02/16/1985", ""},
        {"iso", "16.02.1985", ""},
        {"us", "02/16/1985", "19850216"},
        {"us", "2/6/1985", "19850206"},
        {"us", "1985-02-16", "19850216"},
        {"us", "16/02/1985", ""},
        {"us", "16.02.1985", ""},
        {"us", "02/16/85", ""},
        {"eu", "16.02.1985", "19850216"},
        {"eu", "16/02/1985", "19850216"},
        {"eu", "6.2.1985", "19850206"},
        {"eu", "19850216", "19850216"},
        {"eu", "02/16/1985", ""},
        {"eu", "31.04.1985", ""},
        {"eu", "29.02.2000", "20000229"},
        {"eu", "16.02/1985", ""},
        // The year first with slashes, in every order.
        {"", "2012/01/05", "20120105"},
        {"us", "2012/1/5", "20120105"},
        {"eu", "2012/12/31", "20121231"},
        {"iso", "2012/13/01", ""},
        {"iso", "2012/01/05/", ""},
        {"iso", "12/01/05", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order + " " + c.written);
        std::string messages;
        // An empty order passes no option at all, which tests the default; its refusals list the
        // same forms as iso.
        const std::vector<std::string> options =
            c.order.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{"--dates=" + c.order};
        const int code = runOnCsv(folder, "BORN:D\n" + c.written + "\n", options, messages);
        if (c.stored.empty()) {
            EXPECT_EQ(code, 1);
            const std::string forms = c.order == "us" ? "(YYYY-MM-DD, YYYYMMDD or MM/DD/YYYY)"
                                      : c.order == "eu"
                                          ? "(YYYY-MM-DD, YYYYMMDD, DD.MM.YYYY or DD/MM/YYYY)"
                                          : "(YYYY-MM-DD or YYYYMMDD)";
            EXPECT_NE(messages.find("line 2, column 1 (BORN): \"" + c.written + "\" is not a date " +
                                    forms),
                      std::string::npos)
                << messages;
            continue;
        }
        ASSERT_EQ(code, 0) << messages;
        int table = 0;
        ASSERT_EQ(library.OpenTable(folder.file("OUT"), table), 0);
        EXPECT_EQ(field(table, 1, 1), c.stored);
        library.CloseTable(table);
    }
    std::string messages;
    EXPECT_EQ(runOnCsv(folder, "BORN:D\n", {"--dates=jp"}, messages), 2);
    EXPECT_NE(messages.find("--dates takes iso, us or eu"), std::string::npos) << messages;
}

// The reader holds one row at a time in a buffer of 64 KB: values and line
// ends that straddle its end, and a value longer than it, read as in one piece.
TEST_F(MakeDbTest, CsvRowsAcrossTheReadersBuffer) {
    std::string csv = "\xEF\xBB\xBFNOTE:M,N:N:6\r\n";
    std::vector<std::vector<std::string>> expected;
    std::vector<int> lines;
    int line = 2;
    for (int i = 0; i < 3000; ++i) {
        // `value` is what the reader must give back, and `written` is how it stands in the CSV,
        // with quotes around it and quotes inside it doubled.
        std::string value = "n" + std::to_string(i), written = value;
        // Six rows, i = 7, 507 and so on to 2507, have a value of over 70000 characters, more than
        // the 65536 of the buffer, so wherever it starts it crosses at least one refill.
        if (i % 500 == 7) {  // longer than the buffer, a doubled quote, two lines
            value = std::string(70000, 'x') + "\"end\r\nmore";
            written = "\"" + std::string(70000, 'x') + "\"\"end\r\nmore\"";
        } else if (i % 3 == 0) {  // two lines
            value += "\r\nmore";
            written = "\"" + value + "\"";
        }
        // Odd rows end in LF and even ones in CRLF, so the buffer's end can also fall between the
        // two characters of a line end.
        csv += written + "," + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
        expected.push_back({value, std::to_string(i)});
        lines.push_back(line);
        // `lines` holds the line each row starts on, so the count moves on only after the row is
        // stored, by 2 if its value has a line break.
        line += value.find('\n') != std::string::npos ? 2 : 1;
    }
    DatabaseSpec plan;
    std::string error;
    // Only the reader runs here: the plan has no table path and nothing is written. The CRLF
    // inside a quoted value has to come back unchanged.
    ASSERT_TRUE(readCsvDatabase(csv, plan, error)) << error;
    EXPECT_EQ(plan.fields.size(), 2u);
    EXPECT_EQ(plan.rows, expected);
    EXPECT_EQ(plan.rowLines, lines);
}

// A file's bytes without the build's date and stamp (DBF bytes 1-3 and
// 20-27, DBT and NDX bytes 504-511), which differ from run to run.
std::string withoutStamp(const std::string& path) {
    // The file is read as binary, so no byte is altered before the comparison. One that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    const bool table = path.ends_with(".DBF");
    for (size_t k = 0; k < data.size(); ++k) {
        // The conditional binds more loosely than the logical operators, so a table uses the two
        // ranges before the colon, and .DBT and .NDX files the one after it. The bytes are set to
        // zero and not cut out, so that lengths and the positions of all other bytes are still
        // compared.
        if (table ? (k >= 1 && k <= 3) || (k >= 20 && k <= 27) : k >= 504 && k <= 511) {
            data[k] = '\0';
        }
    }
    return data;
}

// However many threads read and write, the files are those of one thread
// and every message stands where one thread puts it: rows of many batches
// with memos, dates, numbers and two indexes; a file whose faults are
// spread over its batches; characters replaced as asked.
TEST_F(MakeDbTest, OneThreadAndManyWriteTheSameFilesAndSayTheSame) {
    std::string typed = "NAME:C:12,NOTE:M,BORN:D,SCORE:N:8:2,OK:L\n";
    std::string plain = "name,note,born,score\n";
    std::string foreign = "NAME:C:12,NOTE:C:20\n";
    for (int k = 0; k < 20000; ++k) {
        // 7919 and 20011 have no common factor, so the 20000 names all differ and come in a
        // scattered order. The index on NAME therefore has real sorting to do.
        const std::string name = "n" + std::to_string(k * 7919 % 20011);
        const std::string note = k % 3 == 0 ? "" : "\"note " + std::to_string(k) + "\nline\"";
        // The years run from 1900 to 2019, the months from 01 to 09 and the days from 10 to 19, so
        // each of these dates exists.
        const std::string born = std::to_string(1900 + k % 120) + "-0" + std::to_string(1 + k % 9) +
                                 "-1" + std::to_string(k % 10);
        // Scores repeat after 9973 rows, so the index on SCORE has equal keys whose order must not
        // depend on the threads either. The lowest, -4000.5, is stored as -4000.50 and just fills
        // the 8 places.
        const std::string score = std::to_string(k % 9973 - 4000) + ".5";
        typed += name + "," + note + "," + born + "," + score + "," + (k % 2 ? "T" : "F") + "\n";
        // Every 1499th row gets a month 13, and row 7777 gets six values for the four fields.
        plain += name + "," + note + "," + (k % 1499 == 0 ? "2020-13-01" : born) + "," + score +
                 (k == 7777 ? ",x,y" : "") + "\n";
        foreign += name + "," + (k % 5 == 0 ? "\xE4\xB8\xAD caf\xC3\xA9" : "plain") + "\n";
    }
    folder.write("typed.csv", typed);
    folder.write("plain.csv", plain);
    folder.write("foreign.csv", foreign);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> files;  // written, under OUT
    };
    const Case cases[] = {
        {"two indexes",
         {"--index", "NAME", "--index", "SCORE", "--index", "BORN", folder.file("typed.csv")},
         {"OUT.DBF", "OUT.DBT", "NAME.NDX", "SCORE.NDX", "BORN.NDX"}},
        {"faults in many batches", {folder.file("plain.csv")}, {}},
        {"characters replaced", {"--unmappable=?", folder.file("foreign.csv")}, {"OUT.DBF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string oneThread;
        std::vector<std::string> oneThreadFiles;
        // One thread has to come first: its run provides the text and the files that the runs with
        // 2 and 5 threads are held against.
        for (const char* threads : {"--threads=1", "--threads=2", "--threads=5"}) {
            SCOPED_TRACE(threads);
            TempFolder out;
            std::vector<std::string> arguments = c.arguments;
            // Each run has a folder of its own, so the bare field names in the case are completed
            // here with the path of their index file in that folder.
            for (std::string& argument : arguments) {
                if (argument == "NAME" || argument == "SCORE" || argument == "BORN") {
                    argument += "=" + out.file(argument + ".NDX");
                }
            }
            arguments.insert(arguments.begin(), threads);
            arguments.push_back(out.file("OUT.DBF"));
            std::ostringstream output, messages;
            // The exit code is not looked at, as one of the cases is meant to fail. The text and
            // the files show how the run ended.
            runMakeDb(arguments, output, messages);
            std::string said = output.str() + messages.str();
            // The folder's path differs from run to run and may stand in the messages. It is
            // replaced by a fixed word, or no two runs could say the same.
            for (size_t at; (at = said.find(out.path())) != std::string::npos;) {
                said.replace(at, out.path().size(), "OUT");
            }
            std::vector<std::string> files;
            for (const std::string& name : c.files) files.push_back(withoutStamp(out.file(name)));
            // The number of files is compared as well, which catches a temporary file left behind,
            // or any file at all in the case with faults.
            EXPECT_EQ(out.files().size(), c.files.size());
            // Still empty only in the first run. That run is checked for its outcome, so that two
            // runs failing in the same way cannot pass for agreement.
            if (oneThread.empty()) {
                oneThread = said;
                oneThreadFiles = files;
                EXPECT_NE(said.find(c.files.empty() ? "nothing written" : "20000 records"),
                          std::string::npos)
                    << said;
                continue;
            }
            EXPECT_EQ(said, oneThread);
            // Compared inside EXPECT_TRUE, so a difference does not print whole binary files into
            // the test's log.
            EXPECT_TRUE(files == oneThreadFiles);
        }
    }
}

// --index-any-case writes the index dBASE makes with INDEX ON UPPER(NAME):
// each name upper-cased, in that order; --index keeps the names as stored.
// The records keep them as stored either way.
TEST_F(MakeDbTest, AnIndexInAnyCaseHoldsItsFieldUpperCased) {
    folder.write("in.csv", "NAME:C:6\nIron\ngold\nIRON\nZinc\niron\napple\n");
    std::ostringstream out, err;
    ASSERT_EQ(
        runMakeDb({"--index-any-case", "NAME=" + folder.file("ANY.NDX"), "--index",
                   "NAME=" + folder.file("EXACT.NDX"), folder.file("in.csv"), folder.file("X.DBF")},
                  out, err),
        0)
        << err.str();
    int table = 0;
    ASSERT_EQ(library.OpenTable(folder.file("X.DBF"), table), 0);
    EXPECT_EQ(field(table, 1, 1), "Iron  ");
    // In any case, the three spellings of iron are one key and stand in record order 1, 3, 5,
    // between gold and zinc. By the names as stored, capitals sort before small letters, so IRON,
    // Iron and Zinc come before apple. "IRON" finds the first of its equal keys, record 1; "ZINC"
    // finds nothing in the exact index, which has only "Zinc".
    const struct {
        const char* file;
        const char* expression;
        std::vector<int> order;
        const char* firstKey;
        const char* sought;  // a key typed in another case than the records'
        int found;           // the record it finds, 0 for none
    } cases[] = {
        {"ANY.NDX", "UPPER(NAME)", {6, 2, 1, 3, 5, 4}, "APPLE ", "IRON", 1},
        {"EXACT.NDX", "NAME", {3, 1, 4, 6, 2, 5}, "IRON  ", "ZINC", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex(folder.file(c.file), index, keyLength), 0);
        std::string expression;
        library.IndexExpression(index, expression);
        EXPECT_EQ(expression, c.expression);
        EXPECT_EQ(order(index), c.order);
        std::string key;
        double record = 0;
        ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
        EXPECT_EQ(key, c.firstKey);
        // The key goes in without the blanks that fill it to the field's width.
        key = c.sought;
        EXPECT_EQ(library.IndexMove(index, key, 0, record), c.found == 0 ? 122 : 0);
        if (c.found != 0) {
            EXPECT_EQ(record, c.found);
        }
    }
}

// Perl's XBase::Index is an independent reader of .NDX files: it must find
// the keys of our indexes in our order.
TEST_F(MakeDbTest, PerlXbaseIndexReadsOurIndexes) {
    if (std::system("perl -MXBase::Index -e1 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Perl's XBase::Index is not installed (Debian package "
                        "libdbd-xbase-perl); the independent index reader is not run";
    }
    std::string csv = "NAME:C:12,PRICE:N:8:2\n";
    for (int i = 0; i < 1500; ++i) {
        // 7919 and 1500 have no common factor, so each number from 0 to 1499 occurs once, out of
        // order. Prices repeat every 970 rows, so that index has equal keys too.
        csv += "Item" + std::to_string((i * 7919) % 1500) + "," + std::to_string(i % 97) + "." +
               std::to_string(i % 10) + "0\n";
    }
    std::string error;
    ASSERT_TRUE(makeDatabase(csv, folder.file("ITEMS.DBF"), {{"NAME", ""}, {"PRICE", ""}}, error))
        << error;
    for (const char* name : {"NAME", "PRICE"}) {
        SCOPED_TRACE(name);
        // Our order, as keys and record numbers.
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex(folder.file(name), index, keyLength), 0);
        std::string ours, key;
        double record = 0;
        for (int s = library.IndexMove(index, key, 0, record); s == 0;
             s = library.IndexMove(index, key, +1, record)) {
            char number[64];
            // Numbers are brought to two decimals on both sides, because the two readers need not
            // write a number alike. Names lose their trailing blanks on both sides for the same
            // reason.
            std::snprintf(number, sizeof number, "%.2f", numericValue(key));
            ours += (std::string(name) == "NAME" ? trimBlanks(key) : std::string(number)) + "|" +
                    std::to_string(int(record)) + "\n";
        }
        // The second argument tells the script whether keys are numbers: 0 for NAME, 1 for PRICE.
        // The script stands in single quotes, so the shell leaves its dollar signs alone.
        const std::string command =
            "perl -MXBase::Index -e '$i = XBase::Index->new($ARGV[0]) or die; $i->prepare_select;"
            " while (my ($k, $r) = $i->fetch) { $k =~ s/ +$//;"
            " printf(\"%s|%d\\n\", $ARGV[1] ? sprintf(\"%.2f\", $k) : $k, $r) }' " +
            folder.file(std::string(name) + ".NDX") + (std::string(name) == "NAME" ? " 0" : " 1");
        const std::string theirs = outputOf(command);
        // An output cut short, or none at all, shows up here as a plain number before the long
        // texts are compared.
        EXPECT_EQ(std::count(theirs.begin(), theirs.end(), '\n'), 1500);
        EXPECT_EQ(theirs, ours);
    }
}

// A table of names in every case, for the peers that read an index in any
// case: 1500 of them, each of six words in one of three cases, with a
// number. The field is 24 wide: Xbase64 steps through a node's entries key
// length + 8 bytes apart, which is the entry size only for key lengths that
// are a multiple of 4, and Debian's 64-bit build takes a node of 21 or more
// entries for one of 1024 bytes; 24 gives 15 entries of 32 bytes.
std::string namesInEveryCase() {
    static const char* const words[] = {"iron", "Sea", "BOOKWORM", "apple", "Gold", "zinc"};
    std::string csv = "NAME:C:24\n";
    for (int i = 0; i < 1500; ++i) {
        // The first six rows give iron0, SEA419, bOOKWORM338, apple257, GOLD176 and Zinc95. Words
        // repeat every 6 rows and numbers every 500, so the pair repeats only after 1500: all
        // names differ even when upper-cased, and no reader has to break a tie.
        std::string word = words[(i * 7) % 6];
        if (i % 3 == 1) word = upperCase(word);
        // Flipping bit 20h turns an ASCII letter into its other case, so "BOOKWORM" becomes
        // "bOOKWORM" and "zinc" becomes "Zinc".
        if (i % 3 == 2) word[0] = static_cast<char>(word[0] ^ 0x20);
        csv += word + std::to_string((i * 7919) % 500) + "\n";
    }
    return csv;
}

// Our index on UPPER(NAME) as "key|record" lines in index order (trailing
// blanks cut), then a "find TYPED|record" line for each key typed, sought
// as the door seeks it there: upper-cased.
std::string ourEntriesAndFinds(DbaseLibrary& library, const std::string& indexFile,
                               const std::vector<std::string>& typed) {
    int index = 0, keyLength = 0;
    EXPECT_EQ(library.OpenIndex(indexFile, index, keyLength), 0);
    std::string ours, key;
    double record = 0;
    for (int s = library.IndexMove(index, key, 0, record); s == 0;
         s = library.IndexMove(index, key, +1, record)) {
        ours += trimBlanks(key) + "|" + std::to_string(int(record)) + "\n";
    }
    for (const std::string& keyTyped : typed) {
        // The index holds upper-cased keys, so a key typed in another case would not match as it
        // is. The line written keeps the typed spelling.
        key = upperCase(keyTyped);
        const int status = library.IndexMove(index, key, 0, record);
        // Record 0 stands for a key not found; real records count from 1, so the two cannot be
        // mixed up.
        ours += "find " + keyTyped + "|" + std::to_string(status == 0 ? int(record) : 0) + "\n";
    }
    library.CloseIndex(index);
    return ours;
}

// Keys a caller might type, each the start of some names in another case.
const std::vector<std::string> kTypedKeys = {"iron1", "sea4", "Bookworm", "APPLE", "gOLD49"};

// Xbase64 (Debian's libxbase64) reads our index on UPPER(NAME): it knows the
// expression, works out every record's key from it and finds it in the
// index, and walks the entries and finds the keys as we do.
TEST_F(MakeDbTest, Xbase64ReadsOurIndexInAnyCase) {
#ifndef TARNWELL_XBASE64_READER
    GTEST_SKIP() << "Xbase64 is not installed (Debian packages libxbase64-dev, libxbase64-bin); "
                    "the index is not read by it";
#else
    std::string error;
    // The third value of the index asks for the upper-cased form, and the file is still named
    // after the field, NAME.NDX.
    ASSERT_TRUE(
        makeDatabase(namesInEveryCase(), folder.file("NAMES.DBF"), {{"NAME", "", true}}, error))
        << error;
    std::string command = std::string(TARNWELL_XBASE64_READER) + " " + folder.file("NAMES.DBF") +
                          " " + folder.file("NAME.NDX");
    for (const std::string& typed : kTypedKeys) command += " " + upperCase(typed);
    std::string theirs = outputOf(command);
    // Xbase64's finds name the key it was given: the typed one, upper-cased.
    for (const std::string& typed : kTypedKeys) {
        // Xbase64 gets its keys already upper-cased, while our lines name them as typed. Its find
        // lines are rewritten to the typed spelling so that both texts can be compared whole.
        const std::string given = "find " + upperCase(typed) + "|";
        const size_t at = theirs.find(given);
        ASSERT_NE(at, std::string::npos) << theirs;
        theirs.replace(at, given.size(), "find " + typed + "|");
    }
    EXPECT_EQ(theirs.substr(0, theirs.find('\n') + 1), "expression UPPER(NAME)\n");
    const std::string ours = ourEntriesAndFinds(library, folder.file("NAME.NDX"), kTypedKeys);
    // One line for each of the 1500 entries and one for each of the 5 keys sought.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 1500 + 5);
    EXPECT_EQ(ours.find("|0\n"), std::string::npos) << ours;  // every typed key is found
    EXPECT_EQ(theirs, "expression UPPER(NAME)\ncheck 0\n" + ours);
#endif
}

// python3-dbf (0.96, Debian) reads tables but no .NDX file (its IndexFile
// class is empty; its indexes live in memory only): its own index over
// NAME.upper() on our table must give the order of our index on
// UPPER(NAME), and its search for a key typed in another case, upper-cased,
// the record our seek finds.
TEST_F(MakeDbTest, PythonDbfOrdersOurTableAsOurIndexInAnyCase) {
    // The check uses the same interpreter, by its full path, as the run below, so a module found
    // here is also there for the script.
    if (std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3-dbf is not installed (Debian package python3-dbf); the order "
                        "is not compared with it";
    }
    std::string error;
    ASSERT_TRUE(
        makeDatabase(namesInEveryCase(), folder.file("NAMES.DBF"), {{"NAME", "", true}}, error))
        << error;
    // The script prints the same lines as ourEntriesAndFinds. This library counts records from 0,
    // hence the + 1. The search is a partial one because the typed keys are only the starts of
    // names.
    folder.write("order.py",
                 "import sys, dbf\n"
                 "table = dbf.Table(sys.argv[1])\n"
                 "table.open()\n"
                 "index = table.create_index(lambda record: record.name.upper())\n"
                 "for record in index:\n"
                 "    print('%s|%d' % (record.name.rstrip().upper(), dbf.recno(record) + 1))\n"
                 "for typed in sys.argv[2:]:\n"
                 "    found = index.search(match=(typed.upper(),), partial=True)\n"
                 "    print('find %s|%d' % (typed, dbf.recno(found[0]) + 1 if found else 0))\n");
    std::string command =
        "/usr/bin/python3 " + folder.file("order.py") + " " + folder.file("NAMES.DBF");
    for (const std::string& typed : kTypedKeys) command += " " + typed;
    const std::string theirs = outputOf(command);
    const std::string ours = ourEntriesAndFinds(library, folder.file("NAME.NDX"), kTypedKeys);
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 1500 + 5);
    EXPECT_EQ(ours.find("|0\n"), std::string::npos) << ours;  // every typed key is found
    EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace tarnwell
