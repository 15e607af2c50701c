// tarnwell-makedb on files as spreadsheets and the system write them: text
// in Windows-1252 or UTF-16, dates and numbers in their local forms, and
// tables that begin with comment lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "files/posix_file_system.h"
#include "makedb/makedb_command.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

// UTF-8 text as UTF-16 with its byte order mark, little or big endian.
std::string utf16(std::string_view utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&](char16_t u) {
        const char high = char(u >> 8), low = char(u & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    while (!utf8.empty()) {
        const std::optional<Utf8Character> c = decodeUtf8(utf8);
        if (!c) return {};
        if (c->codePoint >= 0x10000) {
            unit(char16_t(0xD800 + ((c->codePoint - 0x10000) >> 10)));
            unit(char16_t(0xDC00 + ((c->codePoint - 0x10000) & 0x3FF)));
        } else {
            unit(char16_t(c->codePoint));
        }
        utf8.remove_prefix(c->length);
    }
    return bytes;
}

class SpreadsheetFilesTest : public ::testing::Test {
protected:
    // Runs tarnwell-makedb on `bytes` written as `name`, into OUT.DBF.
    int make(const std::string& name, const std::string& bytes,
             const std::vector<std::string>& options = {}) {
        folder.write(name, bytes);
        std::vector<std::string> arguments = options;
        arguments.push_back(folder.file(name));
        arguments.push_back(folder.file("OUT.DBF"));
        std::ostringstream out, err;
        const int code = runMakeDb(arguments, out, err);
        output = out.str();
        messages = err.str();
        prefix = "tarnwell-makedb: " + folder.file(name) + ": ";
        return code;
    }
    // Every record of OUT.DBF, its fields as stored.
    std::vector<std::vector<std::string>> records() {
        std::vector<std::vector<std::string>> rows;
        int table = 0;
        if (library.OpenTable(folder.file("OUT.DBF"), table) != 0) return rows;
        double count = 0;
        int fields = 0;
        library.TableInfo(table, count, fields);
        for (double r = 1; r <= count; ++r) {
            std::string buffer, text;
            library.ReadRecord(table, r, buffer);
            std::vector<std::string> row;
            for (int f = 1; f <= fields; ++f) {
                library.GetField(table, f, buffer, text);
                row.push_back(text);
            }
            rows.push_back(row);
        }
        library.CloseTable(table);
        return rows;
    }

    TempFolder folder;
    PosixFileSystem files;
    DbaseLibrary library{files};
    std::string output, messages, prefix;
};

// Umlauts and a euro sign, as a spreadsheet on Windows saves them, and as
// its "Unicode text" export does (UTF-16 with tabs): read without being
// named; the euro sign, which code page 437 lacks, gets its near form.
TEST_F(SpreadsheetFilesTest, WindowsAndUnicodeTextExports) {
    const std::vector<std::vector<std::string>> stored = {
        {"J\x81rgen", "K\x94ln", "EUR 5"},
        {"Stra\341e", "M\x84rz", "3    "},
    };
    ASSERT_EQ(
        make("w.csv", "name;city;price\r\nJ\xFCrgen;K\xF6ln;\x80 5\r\nStra\337e;M\xE4rz;3\r\n"), 0)
        << messages;
    EXPECT_EQ(messages, prefix +
                            "read as Windows-1252, as it is not UTF-8 (line 2 is the first line "
                            "that is not); --encoding=NAME names another\n"
                            "tarnwell-makedb: warning: 1 character had no code page 437 form and "
                            "was replaced by the nearest (--strict refuses them)\n");
    EXPECT_EQ(output,
              "wrote " + folder.file("OUT.DBF") +
                  ": 2 records, 3 fields, 0 indexes\nfields: NAME:C:6,CITY:C:4,PRICE:C:5\n");
    EXPECT_EQ(records(), stored);

    const std::string text =
        "name\tcity\tprice\r\nJ\xC3\xBCrgen\tK\xC3\xB6ln\t\xE2\x82\xAC 5\r\n"
        "Stra\xC3\237e\tM\xC3\xA4rz\t3\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ASSERT_EQ(make("u.txt", utf16(text, bigEndian)), 0) << messages;
        EXPECT_EQ(messages,
                  "tarnwell-makedb: warning: 1 character had no code page 437 form and was "
                  "replaced by the nearest (--strict refuses them)\n");
        EXPECT_NE(output.find("fields: NAME:C:6,CITY:C:4,PRICE:C:5\n"), std::string::npos)
            << output;
        EXPECT_EQ(records(), stored);
    }
}

// A converted file is read into the reader's blocks of text, which its
// characters of two and three bytes of UTF-8 do not fill exactly: a file of
// many blocks is read whole, and a fault far into it names its line.
TEST_F(SpreadsheetFilesTest, ConvertedFilesOfManyBlocksAreReadWhole) {
    const int rows = 80000;
    // Headers of three lengths, so that a block's end falls inside a
    // character in some of them whatever the block's size.
    for (const std::string header : {"name,note\n", "name,notes\n", "name,notes2\n"}) {
        std::string utf8 = header, windows1252 = header;
        for (int k = 0; k < rows; ++k) {
            utf8 += "\xC3\xA9" + std::to_string(k) + ",\xC3\xA9\xE2\x80\x9C\xC3\xA9\n";
            windows1252 += "\xE9" + std::to_string(k) + ",\xE9\x93\xE9\n";
        }
        const std::pair<const char*, std::string> files[] = {
            {"w.csv", windows1252}, {"u.txt", utf16(utf8, false)}, {"b.txt", utf16(utf8, true)}};
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(std::string(name) + " under " + header);
            ASSERT_EQ(make(name, bytes), 0) << messages;
            const std::vector<std::vector<std::string>> stored = records();
            ASSERT_EQ(stored.size(), size_t(rows));
            EXPECT_EQ(stored.back(),
                      (std::vector<std::string>{"\x82" + std::to_string(rows - 1), "\x82\"\x82"}));
        }
        std::string faulty = windows1252;
        faulty.insert(faulty.size() - 3, "\x81");
        ASSERT_EQ(make("w.csv", faulty, {"--encoding=WINDOWS-1252"}), 1);
        EXPECT_NE(messages.find(prefix + "line " + std::to_string(rows + 1) +
                                ": the byte 81h is not a character of WINDOWS-1252"),
                  std::string::npos)
            << messages;
    }
}

// --encoding names any encoding iconv knows, for a CSV as for a table; a
// file valid neither as UTF-8 nor as Windows-1252 is refused with its first
// line and the option to use, and nothing is written.
TEST_F(SpreadsheetFilesTest, EncodingsNamedAndRefused) {
    // Code page 850: 81h is ü, which Windows-1252 lacks.
    const std::string cp850 = "name,town\nM\x81ller,K\x94ln\n";
    ASSERT_EQ(make("dos.csv", cp850), 1);
    EXPECT_EQ(messages, prefix +
                            "line 2 is neither UTF-8 nor Windows-1252 (the byte 81h): name the "
                            "file's encoding with --encoding=NAME (an iconv name, such as CP850 "
                            "or ISO-8859-15)\n");
    EXPECT_EQ(folder.files(), std::vector<std::string>{"dos.csv"});
    for (const char* option : {"--encoding=CP850", "--codepage=cp850"}) {
        SCOPED_TRACE(option);
        ASSERT_EQ(make("dos.csv", cp850, {option}), 0) << messages;
        EXPECT_EQ(messages, "");
        EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{{"M\x81ller", "K\x94ln"}}));
    }
    ::unlink(folder.file("OUT.DBF").c_str());
    // Line 2 is UTF-8 (é and Ý), but its 9Dh is no Windows-1252
    // character; line 3 is not UTF-8.
    ASSERT_EQ(make("mixed.csv", "name\n\xC3\xA9t\xC3\x9D\nA\xE9\n"), 1);
    EXPECT_EQ(messages, prefix +
                            "line 3 is not UTF-8, and line 2 (the byte 9Dh) is not Windows-1252: "
                            "name the file's encoding with --encoding=NAME (an iconv name, such "
                            "as CP850 or ISO-8859-15)\n");
    // UTF-8's byte order mark says what the file is: a byte that is not
    // UTF-8 is refused, not read as Windows-1252.
    ASSERT_EQ(make("bom.csv", "\xEF\xBB\xBFname\nA\xE9\n"), 1);
    EXPECT_NE(messages.find(prefix + "line 2 is not UTF-8, though the file begins with UTF-8's "
                                     "byte order mark"),
              std::string::npos)
        << messages;
    // A named encoding the text does not fit: the rows before it are read,
    // the line is named, nothing is written.
    ASSERT_EQ(make("w.csv", "name\nAnn\nJ\xFCrgen\n", {"--encoding=ASCII"}), 1);
    EXPECT_EQ(messages, prefix + "line 3: the byte FCh is not a character of ASCII\n" + prefix +
                            "1 fault, nothing written\n");
    ASSERT_EQ(make("w.csv", "name\nAnn\n", {"--encoding=NO-SUCH-CODE"}), 1);
    EXPECT_EQ(messages,
              "tarnwell-makedb: --encoding=NO-SUCH-CODE: the encoding NO-SUCH-CODE is not one the "
              "C library converts (iconv -l lists those it does)\n");
    // A UTF-16 file cut inside a character.
    std::string cut = utf16("name\nAnn\n", false);
    cut.pop_back();
    ASSERT_EQ(make("cut.txt", cut), 1);
    EXPECT_NE(messages.find(prefix + "line 2: the file ends inside a character of UTF-16"),
              std::string::npos)
        << messages;
    const std::vector<std::string> left = folder.files();
    EXPECT_EQ(std::count(left.begin(), left.end(), "OUT.DBF"), 0);
}

// Dates in each form a spreadsheet writes, numbers with thousands
// separators of both kinds; each guess that needed them is named, and a
// column whose dates read in both orders stays text with the --dates that
// decides.
TEST_F(SpreadsheetFilesTest, DatesAndNumbersAsSpreadsheetsWriteThem) {
    ASSERT_EQ(make("eu.csv",
                   "name;born;joined;paid;amb\n"
                   "Ann;31.12.2024;2012/01/05;1.234,50;01/02/2024\n"
                   "Bob;1.2.1999;2012/1/5;999,00;03/04/2024\n"),
              0)
        << messages;
    EXPECT_EQ(messages,
              prefix + "BORN is a date field: its dates are written DD.MM.YYYY\n" + prefix +
                  "JOINED is a date field: its dates are written YYYY/MM/DD\n" + prefix +
                  "PAID is a number field: its numbers are written with thousands separators "
                  "(1.234,50)\n" +
                  prefix +
                  "AMB stays text: its dates read as DD/MM/YYYY and as MM/DD/YYYY alike; "
                  "--dates=eu or --dates=us makes it a date field\n");
    EXPECT_NE(output.find("fields: NAME:C:3,BORN:D,JOINED:D,PAID:N:7:2,AMB:C:10\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{
                             {"Ann", "20241231", "20120105", "1234.50", "01/02/2024"},
                             {"Bob", "19990201", "20120105", " 999.00", "03/04/2024"}}));
    // The hint's option makes it a date.
    ASSERT_EQ(make("eu.csv", "amb\n01/02/2024\n03/04/2024\n", {"--dates=eu"}), 0) << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{{"20240201"}, {"20240403"}}));

    // The day or the month above 12 decides; the point's thousands
    // separator is the comma.
    ASSERT_EQ(make("us.csv",
                   "name,sold,shipped,total\n"
                   "Ann,12/31/2024,13/01/2024,\"1,234.50\"\n"
                   "Bob,1/2/2024,01/02/2024,\"12,345,678\"\n"),
              0)
        << messages;
    EXPECT_EQ(messages, prefix +
                            "SOLD is a date field: its dates are written MM/DD/YYYY (a second "
                            "part above 12 tells)\n" +
                            prefix +
                            "SHIPPED is a date field: its dates are written DD/MM/YYYY (a first "
                            "part above 12 tells)\n" +
                            prefix +
                            "TOTAL is a number field: its numbers are written with thousands "
                            "separators (1,234.50)\n");
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{
                             {"Ann", "20241231", "20240113", "    1234.50"},
                             {"Bob", "20240102", "20240201", "12345678.00"}}));

    // --field NAME:N takes thousands separators too, in both forms.
    ASSERT_EQ(make("f.csv", "name;paid\nAnn;1.234,50\nBob;12\n", {"--field", "paid:N:9:2"}), 0)
        << messages;
    EXPECT_EQ(records(),
              (std::vector<std::vector<std::string>>{{"Ann", "  1234.50"}, {"Bob", "    12.00"}}));
    ASSERT_EQ(make("f.csv", "name,paid\nAnn,\"1,234.50\"\nBob,12345\n", {"--field=paid:N"}), 0)
        << messages;
    EXPECT_NE(output.find("fields: NAME:C:3,PAID:N:8:2\n"), std::string::npos) << output;
    EXPECT_EQ(records(),
              (std::vector<std::vector<std::string>>{{"Ann", " 1234.50"}, {"Bob", "12345.00"}}));
}

// A table in the time-zone files' form (the lines below follow
// /usr/share/zoneinfo/zone1970.tab of Debian's tzdata, cut short): comment
// lines first, the last of them naming the columns; rows of three or four
// values; comment lines among the rows, one with a quote.
const char kZoneTable[] =
    "# tzdb timezone descriptions\n"
    "#\n"
    "# This file is in the public domain.\n"
    "#\n"
    "# Columns are separated by a single tab.  Lines beginning with '#' are comments.\n"
    "#\n"
    "#country-\n"
    "#codes\tcoordinates\tTZ\tcomments\n"
    "AD\t+4230+00131\tEurope/Andorra\n"
    "AE,OM,RE,SC,TF\t+2518+05518\tAsia/Dubai\tCrozet\n"
    "# Mention RU and UA alphabetically.\n"
    "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n"
    "DE,DK,NO,SE,SJ\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
    "#\n"
    "# For example, the comment \"#@AQ<tab>Antarctica/\" means the country code\n"
    "#@IS,SH\tAtlantic/\".\n"
    "#@CY,TR\tAsia/,Europe/\n";

TEST_F(SpreadsheetFilesTest, TablesThatBeginWithComments) {
    ASSERT_EQ(make("zone1970.tab", kZoneTable), 0) << messages;
    EXPECT_EQ(messages, prefix +
                            "13 comment lines (beginning with #) skipped; the last before the rows "
                            "names the columns\n");
    EXPECT_EQ(output, "wrote " + folder.file("OUT.DBF") +
                          ": 4 records, 4 fields, 0 indexes\n"
                          "fields: CODES:C:14,COORDINATE:C:11,TZ:C:30,COMMENTS:C:21\n");
    const std::vector<std::vector<std::string>> got = records();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0][2], "Europe/Andorra                ");
    EXPECT_EQ(got[0][3], std::string(21, ' '));  // a short row's empty value
    EXPECT_EQ(got[2][3], "Buenos Aires (BA, CF)");

    // As .csv the comments among the rows are rows, unless --comments says.
    ASSERT_EQ(make("zones.csv", kZoneTable), 0) << messages;
    EXPECT_EQ(records().size(), 9u);
    EXPECT_NE(messages.find(prefix + "8 comment lines (beginning with #) skipped; the last "
                                     "before the rows names the columns\n"),
              std::string::npos)
        << messages;
    ASSERT_EQ(make("zones.csv", kZoneTable, {"--comments"}), 0) << messages;
    EXPECT_EQ(records(), got);

    // A comment that names fewer columns than the rows hold is only a
    // comment: the first line names the columns.
    ASSERT_EQ(make("c.csv", "# exported from the club's sheet\nname,n\nAnn,1\n"), 0) << messages;
    EXPECT_EQ(messages, prefix + "1 comment line (beginning with #) skipped\n");
    EXPECT_NE(output.find("fields: NAME:C:3,N:N:1\n"), std::string::npos) << output;
    // A first column named "#" comes out as before: FIELD1 (trailing empty
    // values of a row do not widen it).
    ASSERT_EQ(make("c.csv", "#,name\n1,Ann,,\n2,Bob\n"), 0) << messages;
    EXPECT_NE(output.find("fields: FIELD1:N:1,NAME:C:3\n"), std::string::npos) << output;
    EXPECT_EQ(records().size(), 2u);
    // Comments alone name nothing.
    ASSERT_EQ(make("c.csv", "# nothing yet\n#name,n\n"), 1);
    EXPECT_EQ(messages, prefix +
                            "the file holds only comment lines (lines beginning with #): no "
                            "line names the columns\n");
}

}  // namespace
}  // namespace tarnwell
