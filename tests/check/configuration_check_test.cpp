// tarnwell-check's judgement of the demo directory and of broken copies of
// it: each fault is reported with its file and line, and fails the check.
#include "check/configuration_check.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/posix_file_system.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Breaks a private copy of the built demo directory in one place at a time and looks for the
// finding's text in the formatted report of checkConfiguration. The helpers edit the files as
// bytes: lines of TARNWELL.DEF, type letters and records of a table, key expressions and entries
// of an index. The DemoCopy fixture makes a new copy for each test, and the tables of cases within
// a test put back or overwrite what the row before changed. Some tests run the built
// tarnwell-makedb and tarnwell-check through the shell, so both programs and the demo must already
// stand in TARNWELL_BINARY_DIR.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that is missing or empty gives an empty string and no failure here; the caller finds
    // out at its own check, such as the search in replaceIn or a throwing at().
    text << in.rdbuf();
    return text.str();
}

void writeWhole(const fs::path& path, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a check reads it. A missing file is created and an old one replaced whole.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the first `from` in a file by `to`; the test fails when it is not there.
void replaceIn(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = readWhole(path);
    const size_t at = text.find(from);
    // ASSERT_NE leaves this helper alone, not the test that called it: the test goes on with the
    // file as it was, already marked as failed.
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    writeWhole(path, text);
}

// Sets line `number` (from 1) of the demo's TARNWELL.DEF, one item per CR LF
// line, to `value`; nullptr drops the line.
void setConfigLine(const fs::path& directory, size_t number, const char* value) {
    std::string text = readWhole(directory / "TARNWELL.DEF");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        // The last line may lack its CR LF: end is then npos, the oversized length is cut by
        // substr at the end of the text, and the loop stops. "A\r\nB" gives "A" (at 0, end 1),
        // then "B" (at 3). A text that ends in CR LF gives no empty line after it.
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    // Lines can be changed or dropped but not added, since a number past the last one fails here.
    // The number must be 1 or more, as number - 1 is the index.
    ASSERT_LE(number, lines.size());
    if (value == nullptr) {
        lines.erase(lines.begin() + static_cast<long>(number - 1));
    } else {
        lines[number - 1] = value;
    }
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
    writeWhole(directory / "TARNWELL.DEF", text);
}

// A copy of the built demo directory, checked where it stands.
class DemoCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the directory's name over the six X's, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/tarnwell-check-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        fs::copy(fs::path(TARNWELL_BINARY_DIR) / "demo", directory_, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(directory_); }
    fs::path file(const std::string& name) const { return directory_ / name; }
    CheckReport check() {
        // Made anew for each call with the copy as its root, so a test can edit files and call
        // check() again. No options are given: tests of the command line or a sample call
        // checkConfiguration themselves.
        PosixFileSystem files(directory_.string());
        return checkConfiguration(files);
    }

    fs::path directory_;
};

// The other tests lean on this one: a case that expects exactly one warning holds because the
// unchanged demo has none. Warnings do not affect passed(), so they are counted separately.
TEST_F(DemoCopy, TheDemoIsReadyForCallers) {
    const CheckReport report = check();
    const std::string text = formatReport(report);
    EXPECT_TRUE(report.passed()) << text;
    EXPECT_EQ(report.count(FindingLevel::Warning), 0) << text;
    EXPECT_NE(text.find("DORINFO1.DEF: note: read as DORINFOx.DEF"), std::string::npos) << text;
    EXPECT_NE(text.find("caller \"DEMO CALLER\""), std::string::npos) << text;
    EXPECT_NE(text.find("topic 1: ELEM_NM.NDX, key \"UPPER(NAME)\", key length 13, keys typed "
                        "in any case"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("keyword field 7 (KEYWORDS)"), std::string::npos) << text;
    EXPECT_NE(text.find("tarnwell-check: ready for callers (0 warnings).\n"), std::string::npos)
        << text;
}

TEST_F(DemoCopy, TheCallerOnStandardInputAndOutputIsAPortToo) {
    // The door takes STDIO in any case, and with blanks around it.
    for (const char* port : {"STDIO", "stdio", "Stdio", "\" STDIO \""}) {
        SCOPED_TRACE(port);
        setConfigLine(directory_, 4, port);
        const CheckReport report = check();
        const std::string text = formatReport(report);
        EXPECT_TRUE(report.passed()) << text;
        EXPECT_EQ(text.find("TARNWELL.DEF:4:"), std::string::npos) << text;
        // The demo's local drop file does not make a caller on STDIO local.
        EXPECT_NE(text.find("(the drop file says local, but the caller is served on the line of "
                            "item 4 all the same)"),
                  std::string::npos)
            << text;
    }
}

// Patches the type letter of field k (from 0) in a table's descriptor.
void patchTypeLetter(const fs::path& table, int k, char letter) {
    std::string bytes = readWhole(table);
    // A table has a 32-byte header, then 32 bytes per field with the type letter at byte 11 of
    // each. For k = 3 that is 32 + 96 + 11 = 139, the type of field 4. at() throws when the file
    // is too short.
    bytes.at(static_cast<size_t>(32 + 32 * k + 11)) = letter;
    writeWhole(table, bytes);
}

// An index of another table (its key is a field ELEMENTS.DBF lacks).
void writeForeignIndex(const fs::path& directory, const std::string& name) {
    writeWhole(directory / "BOOKS.CSV", "TITLE:C:20\nEmma\nWalden\n");
    const std::string command = std::string(TARNWELL_BINARY_DIR) +
                                "/tarnwell-makedb --index TITLE=" + (directory / name).string() +
                                " " + (directory / "BOOKS.CSV").string() + " " +
                                (directory / "BOOKS.DBF").string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The offset of record `number` (from 1) of a table, and its length.
size_t recordOffset(const std::string& table, int number, size_t* length = nullptr) {
    // The cast matters: a plain char of 0x80 or more may be negative, and its sign bits would
    // spoil the two-byte numbers put together below.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(table.at(at)); };
    const size_t headerLength = byte(8) | byte(9) << 8;
    const size_t recordLength = byte(10) | byte(11) << 8;
    if (length != nullptr) *length = recordLength;
    // The header gives its own length in bytes 8 and 9 and the record length in 10 and 11, low
    // byte first. With a header of 129 bytes and records of 23, record 3 starts at 129 + 2 * 23 =
    // 175.
    return headerLength + static_cast<size_t>(number - 1) * recordLength;
}

// Overwrites the start of field text at `fieldOffset` (from the deletion flag)
// in record `number` of a table.
void patchRecord(const fs::path& table, int number, size_t fieldOffset, const std::string& text) {
    std::string bytes = readWhole(table);
    // Replaces as many bytes as the text holds, so the file keeps its length and the rest of the
    // field stays: "Irxn" over "Iron" leaves the blanks behind it. Offset 0 is the deletion flag,
    // so the first field starts at 1.
    bytes.replace(recordOffset(bytes, number) + fieldOffset, text.size(), text);
    writeWhole(table, bytes);
}

// Adds a copy of record 1 with `name` for its first field (13 characters),
// as a table edited after its indexes were made.
void appendRecord(const fs::path& table, const std::string& name) {
    std::string bytes = readWhole(table);
    size_t length = 0;
    const size_t first = recordOffset(bytes, 1, &length);
    // Bytes 4 to 7 of the header hold the record count, low byte first; the lower two are enough
    // for the demo's 118 records.
    const uint32_t count = static_cast<unsigned char>(bytes[4]) |
                           static_cast<unsigned char>(bytes[5]) << 8;
    std::string record = bytes.substr(first, length);
    // Position 1 skips the deletion flag. A name shorter than 13 characters would leave the tail
    // of record 1's name behind it, so callers pad it with blanks.
    record.replace(1, name.size(), name);
    // One past the last record is where the records end. Inserting there keeps an end-of-file
    // mark, if the table has one, behind the new record.
    const size_t end = recordOffset(bytes, static_cast<int>(count) + 1);
    bytes.insert(end, record);
    bytes[4] = static_cast<char>((count + 1) & 0xFF);
    bytes[5] = static_cast<char>((count + 1) >> 8);
    writeWhole(table, bytes);
}

// Writes `expression` as the key expression of an index.
void setKeyExpression(const fs::path& index, const std::string& expression) {
    std::string bytes = readWhole(index);
    // The expression starts at byte 24 of the index header and ends at a zero byte, which is
    // written too: "NAME" over "UPPER(NAME)" leaves "(NAME)" in the file, but behind the zero. The
    // keys in the entries stay as they were.
    bytes.replace(24, expression.size() + 1, expression + '\0');
    writeWhole(index, bytes);
}

// Points the leaf entry of `key` in an index at record `record` instead.
void repointEntry(const fs::path& index, const std::string& key, uint32_t record) {
    std::string bytes = readWhole(index);
    // The key's text may also stand in an upper page, so the search goes on until a hit passes the
    // test below. Blanks in the key given, as in "IRON   ", keep it from matching a longer key
    // that begins the same.
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
        // The record number is the four bytes before the key. The first 512 bytes are the index
        // header, and an entry of an upper page has record number 0, so both kinds of hit are
        // passed over. The position is tested first, so at - 4 cannot run below zero.
        if (at < 512 + 8 || bytes.compare(at - 4, 4, std::string(4, '\0')) == 0) continue;
        // Low byte first: record 1 becomes 01 00 00 00. The shift binds tighter than the mask, so
        // each step takes one byte.
        for (int i = 0; i < 4; ++i) bytes[at - 4 + i] = static_cast<char>(record >> (8 * i) & 0xFF);
        writeWhole(index, bytes);
        return;
    }
    FAIL() << key << " has no leaf entry in " << index;
}

// One row of the table of faults. breakIt gets the directory of the copy and edits it there; the
// three texts are then looked for in one report.
struct BrokenCase {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    const char* expected;          // the start of the finding's line
    const char* detail = nullptr;  // the start of another line that must be there
    const char* absent = nullptr;  // a text no line may hold
};

TEST_F(DemoCopy, EachFaultIsReportedWithItsFileAndLine) {
    const BrokenCase cases[] = {
        {"no TARNWELL.DEF", [](const fs::path& d) { fs::remove(d / "TARNWELL.DEF"); },
         "TARNWELL.DEF: The door's configuration file cannot be found"},
        {"TARNWELL.DEF of 12 items", [](const fs::path& d) { setConfigLine(d, 13, nullptr); },
         "TARNWELL.DEF: The file holds fewer than the 13 items"},
        {"topic count the door cannot hold", [](const fs::path& d) { setConfigLine(d, 8, "100"); },
         "TARNWELL.DEF:8: The number of topics is \"100\": the door takes 0 to 99"},
        {"negative topic count", [](const fs::path& d) { setConfigLine(d, 8, "-1"); },
         "TARNWELL.DEF:8: The number of topics is \"-1\""},
        {"topic count written as a word", [](const fs::path& d) { setConfigLine(d, 8, "four"); },
         "TARNWELL.DEF:8: Item 8, the number of topics, is \"four\", which is not a number",
         nullptr, "ELEMENTS.DEF"},
        {"idle minutes written as a word", [](const fs::path& d) { setConfigLine(d, 11, "five"); },
         "TARNWELL.DEF:11: The idle minutes \"five\" (not a number, so the door takes 0)"},
        {"unclosed quote that leaves TARNWELL.DEF short",
         [](const fs::path& d) { setConfigLine(d, 5, "\"The Tarnwell Demo Board"); },
         "TARNWELL.DEF:5: The double quote on this line is not closed"},
        {"port in lower case",
         [](const fs::path& d) { replaceIn(d / "TARNWELL.DEF", "COM0", "com1"); },
         "TARNWELL.DEF:4: The port \"com1\""},
        {"port COM0/F", [](const fs::path& d) { replaceIn(d / "TARNWELL.DEF", "COM0", "COM0/F"); },
         "TARNWELL.DEF:4: COM0/F asks"},
        {"no idle time", [](const fs::path& d) { setConfigLine(d, 11, "0"); },
         "TARNWELL.DEF:11: The idle minutes \"0\""},
        {"no time limit", [](const fs::path& d) { setConfigLine(d, 12, "0"); },
         "TARNWELL.DEF:12: The time limit \"0\""},
        {"short drop file",
         [](const fs::path& d) { writeWhole(d / "DORINFO1.DEF", "BOARD\nSUE\n"); },
         "DORINFO1.DEF: As a DORINFOx.DEF this drop file ends too early"},
        {"no definition file", [](const fs::path& d) { fs::remove(d / "ELEMENTS.DEF"); },
         "TARNWELL.DEF:6: the definition file ELEMENTS.DEF cannot be found"},
        {"definition file without groups",
         [](const fs::path& d) {
             writeWhole(d / "ELEMENTS.DEF", "ELEMENTS.DBF\nELEM_NM.NDX\nELEM_SY.NDX\n");
         },
         "ELEMENTS.DEF: The file ends before the table name"},
        {"no table", [](const fs::path& d) { fs::remove(d / "ELEMENTS.DBF"); },
         "ELEMENTS.DEF:1: The table ELEMENTS.DBF is not there;"},
        {"no memo file", [](const fs::path& d) { fs::remove(d / "ELEMENTS.DBT"); },
         "ELEMENTS.DEF:1: The table has memo fields but its memo file ELEMENTS.DBT"},
        {"unknown type letter",
         [](const fs::path& d) { patchTypeLetter(d / "ELEMENTS.DBF", 3, 'X'); },
         "ELEMENTS.DEF:7: Field 4 (GROUP) of ELEMENTS.DBF has the type letter \"X\""},
        {"keyword field beyond the table",
         [](const fs::path& d) {
             replaceIn(d / "ELEMENTS.DEF", "101,0,0", "1,0,0");
             writeWhole(d / "ELEMENTS.DEF", readWhole(d / "ELEMENTS.DEF") + "101,0,0\n");
         },
         "ELEMENTS.DEF:15: The keyword field 12 is not a field of ELEMENTS.DBF"},
        {"table cut short",
         [](const fs::path& d) {
             // The header still promises 118 records, but the bytes left hold 106 whole ones.
             // Index entries for records 107 to 118 now lead past the end, which the second text
             // of this case shows.
             fs::resize_file(d / "ELEMENTS.DBF", fs::file_size(d / "ELEMENTS.DBF") - 2000);
         },
         "ELEMENTS.DEF:1: The table ELEMENTS.DBF is cut short: its header promises 118 records "
         "but the file holds 106",
         "ELEM_NM.NDX: note: entry 12 (key \"BOHRIUM\") leads to record 107, past the table's "
         "106 records"},
        {"a name edited after the index was made",
         [](const fs::path& d) { patchRecord(d / "ELEMENTS.DBF", 26, 1, "Irxn"); },
         "ELEMENTS.DEF:2: The index ELEM_NM.NDX does not match the table ELEMENTS.DBF: 1 "
         "mismatch among its 118 entries for 118 records",
         "ELEM_NM.NDX: note: entry 49 (key \"IRON\") leads to record 26, whose NAME is "
         "\"Irxn\""},
        {"a record added after the index was made",
         [](const fs::path& d) { appendRecord(d / "ELEMENTS.DBF", "Zzzyzzium    "); },
         "ELEMENTS.DEF:3: The index ELEM_SY.NDX does not match the table ELEMENTS.DBF: 1 "
         "mismatch among its 118 entries for 119 records",
         "ELEM_NM.NDX: note: record 119 (NAME \"Zzzyzzium\") has no entry: no search of topic "
         "1 finds it"},
        {"a record added, under an index with a computed key",
         [](const fs::path& d) {
             std::string index = readWhole(d / "ELEM_NM.NDX");
             // The length 12 is given because a string made from the literal alone would stop at
             // the zero: 11 characters and the zero that ends the expression. The expected count
             // is 1 mismatch, the added record: the entries' keys are not held against a computed
             // expression.
             index.replace(24, 12, std::string("NAME+SYMBOL\0", 12));
             writeWhole(d / "ELEM_NM.NDX", index);
             appendRecord(d / "ELEMENTS.DBF", "Zzzyzzium    ");
         },
         "ELEMENTS.DEF:2: The index ELEM_NM.NDX does not match the table ELEMENTS.DBF: 1 "
         "mismatch among its 118 entries for 119 records",
         "ELEM_NM.NDX: note: record 119 (NAME \"Zzzyzzium\") has no entry"},
        {"two entries for one record",
         [](const fs::path& d) { repointEntry(d / "ELEM_NM.NDX", "IRON   ", 1); },
         "ELEMENTS.DEF:2: The index ELEM_NM.NDX does not match the table ELEMENTS.DBF: 2 "
         "mismatches",
         "ELEM_NM.NDX: note: entries 45 and 49 both lead to record 1"},
        {"missing index",
         [](const fs::path& d) { replaceIn(d / "ELEMENTS.DEF", "ELEM_SY", "ELEM_XX"); },
         "ELEMENTS.DEF:3: The index ELEM_XX.NDX of topic 2 is not there;"},
        {"index of another table", [](const fs::path& d) { writeForeignIndex(d, "ELEM_SY.NDX"); },
         "ELEMENTS.DEF:3: The key expression \"TITLE\" of ELEM_SY.NDX names no field"},
        {"an index in any case on a field the table lacks",
         [](const fs::path& d) { setKeyExpression(d / "ELEM_SY.NDX", "UPPER(TITLE)"); },
         "ELEMENTS.DEF:3: The key expression \"UPPER(TITLE)\" of ELEM_SY.NDX names no field"},
        {"an index in any case on a field that is not text",
         [](const fs::path& d) { setKeyExpression(d / "ELEM_SY.NDX", "UPPER(NUMBER)"); },
         "ELEMENTS.DEF:3: The key expression \"UPPER(NUMBER)\" of ELEM_SY.NDX upper-cases "
         "NUMBER, which is not a character field of ELEMENTS.DBF (its type is N)"},
        {"empty title", [](const fs::path& d) { writeWhole(d / "TITLE.TXT", ""); },
         "TITLE.TXT: The title screen file is empty"},
        {"the keyword search alone",
         [](const fs::path& d) {
             // The count in item 8 and the index lines go together, one index per topic, so both
             // are taken away; either edit alone would leave the two files at odds.
             setConfigLine(d, 8, "0");
             replaceIn(d / "ELEMENTS.DEF", "ELEM_NM.NDX\nELEM_SY.NDX\n", "");
         },
         "TARNWELL.DEF:8: With no topic the menu is skipped"},
        {"no menu screen", [](const fs::path& d) { fs::remove(d / "MENU.SCR"); },
         "TARNWELL.DEF:9: the menu screen file MENU.SCR cannot be found"},
        {"no screen of search 2", [](const fs::path& d) { fs::remove(d / "MENU2.SCR"); },
         "TARNWELL.DEF:9: the screen file of search 2 MENU2.SCR cannot be found"},
        {"screen file cut inside an item",
         [](const fs::path& d) { writeWhole(d / "MENU1.SCR", "3,10\n"); },
         "MENU1.SCR: The screen file is empty or ends inside an item"},
        {"unclosed quote that cuts a screen file inside an item",
         [](const fs::path& d) { writeWhole(d / "MENU1.SCR", "3,10,\"abc\n4,10,\"x"); },
         "MENU1.SCR:1: The double quote on this line is not closed, so the text runs on to the "
         "next quote and the file ends inside an item"},
        {"no layout of the keyword search",
         [](const fs::path& d) { fs::remove(d / "LAYOUT3.LAY"); },
         "TARNWELL.DEF:10: the layout file of search 3 LAYOUT3.LAY cannot be found"},
        {"layout naming field 12",
         [](const fs::path& d) { replaceIn(d / "LAYOUT2.LAY", "11,15,5,", "12,15,5,"); },
         "LAYOUT2.LAY:20: Field 12 is not a field of the table (11 fields)"},
        {"layout cut inside an entry",
         [](const fs::path& d) { writeWhole(d / "LAYOUT1.LAY", "1,5,5,\"Name: \"\n2,5\n"); },
         "LAYOUT1.LAY: The layout file ends inside an entry"},
    };
    // The unbroken files are kept in a subdirectory of the copy, so TearDown removes them too. The
    // loop takes regular files alone, which leaves out clean itself.
    const fs::path clean = directory_ / "clean";
    fs::create_directory(clean);
    for (const auto& entry : fs::directory_iterator(directory_)) {
        if (entry.is_regular_file()) fs::copy(entry.path(), clean / entry.path().filename());
    }
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.what);
        // Brings back edited and deleted files before each case, so faults do not add up. Files a
        // case adds stay, such as BOOKS.DBF: a case must not count on a directory that holds the
        // demo's files alone.
        for (const auto& entry : fs::directory_iterator(clean)) {
            fs::copy(entry.path(), directory_ / entry.path().filename(),
                     fs::copy_options::overwrite_existing);
        }
        broken.breakIt(directory_);
        const CheckReport report = check();
        const std::string text = formatReport(report);
        EXPECT_FALSE(report.passed()) << text;
        // A line break is put before both the report and the text, so a match has to start a line,
        // the first line of the report included.
        EXPECT_NE(("\n" + text).find(std::string("\n") + broken.expected), std::string::npos)
            << text;
        if (broken.absent != nullptr) {
            EXPECT_EQ(text.find(broken.absent), std::string::npos) << text;
        }
        if (broken.detail != nullptr) {
            EXPECT_NE(("\n" + text).find(std::string("\n") + broken.detail), std::string::npos)
                << text;
        }
        EXPECT_NE(text.find("would fail a caller"), std::string::npos) << text;
    }
}

// An index on UPPER(NAME) holds each name upper-cased: a name whose case
// changed still has its key, and the same keys under the plain expression
// NAME do not match the names.
TEST_F(DemoCopy, AnIndexInAnyCaseIsCheckedAgainstItsFieldUpperCased) {
    const struct {
        const char* what;
        const char* expression;
        const char* name;      // record 26's new NAME, or nullptr
        const char* expected;  // "" when the index still matches
    } cases[] = {
        {"as made", "UPPER(NAME)", nullptr, ""},
        {"written in lower case", "upper( name )", nullptr, ""},
        {"a name's case changed", "UPPER(NAME)", "IRON", ""},
        {"a name changed", "UPPER(NAME)", "Irxn",
         "ELEM_NM.NDX: note: entry 49 (key \"IRON\") leads to record 26, whose NAME is "
         "\"Irxn\""},
        {"the keys taken as stored", "NAME", nullptr,
         "ELEM_NM.NDX: note: entry 45 (key \"HYDROGEN\") leads to record 1, whose NAME is "
         "\"Hydrogen\""},
    };
    // Both files are read once while whole, and the loop writes them back before each case, since
    // the edits would add up otherwise.
    const std::string index = readWhole(file("ELEM_NM.NDX"));
    const std::string table = readWhole(file("ELEMENTS.DBF"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeWhole(file("ELEM_NM.NDX"), index);
        writeWhole(file("ELEMENTS.DBF"), table);
        setKeyExpression(file("ELEM_NM.NDX"), c.expression);
        // Record 26 is iron. "IRON" upper-cased is still the key IRON, so the index matches;
        // "Irxn" becomes IRXN and does not.
        if (c.name != nullptr) patchRecord(file("ELEMENTS.DBF"), 26, 1, c.name);
        const CheckReport report = check();
        const std::string text = formatReport(report);
        if (*c.expected == '\0') {
            EXPECT_TRUE(report.passed()) << text;
            EXPECT_EQ(report.count(FindingLevel::Warning), 0) << text;
        } else {
            EXPECT_NE(("\n" + text).find(std::string("\n") + c.expected), std::string::npos)
                << text;
        }
    }
}

// Numeric and date indexes: the entry's number or day against the record's
// field as the index writer reads it.
TEST_F(DemoCopy, NumericAndDateIndexEntriesAreCheckedAgainstTheirRecords) {
    writeWhole(file("BOOKS.CSV"),
               "TITLE:C:10,YEAR:N:4,READ:D\nEmma,1815,1990-05-01\nWalden,1854,2001-07-04\n"
               "Dune,1965,\n");
    // The cd lets the file names stay short, so the tool writes the indexes into the copy, where
    // BOOKS.DEF names them. The quotes keep a path with blanks in one piece.
    const std::string command = "cd '" + directory_.string() + "' && '" +
                                std::string(TARNWELL_BINARY_DIR) +
                                "/tarnwell-makedb' --index YEAR=BOOK_YR.NDX --index READ=BOOK_RD.NDX "
                                "BOOKS.CSV BOOKS.DBF >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The table, its two indexes, then a group for each of the three fields. The demo's item 8
    // already counts two topics, so the two index lines fit without changing it.
    writeWhole(file("BOOKS.DEF"), "BOOKS.DBF\nBOOK_YR.NDX\nBOOK_RD.NDX\n1,0,0\n101,0,0\n3,0,0\n");
    setConfigLine(directory_, 6, "BOOKS.DEF");
    const std::string table = readWhole(file("BOOKS.DBF"));
    const struct {
        const char* what;
        int record;
        // From the widths in BOOKS.CSV: TITLE starts at 1, YEAR at 1 + 10 = 11 and READ at 11 + 4
        // = 15. Dates are eight digits in the table, so 1990-05-01 is 19900501.
        size_t offset;  // of the field, from the deletion flag
        const char* text;
        const char* expected;  // "" when the indexes still match
    } cases[] = {
        {"nothing changed", 1, 1, "Emma", ""},
        {"a year edited", 2, 11, "1855",
         "BOOK_YR.NDX: note: entry 2 (key \"1854\") leads to record 2, whose YEAR is \"1855\""},
        {"a date edited", 1, 15, "19900502",
         "BOOK_RD.NDX: note: entry 2 (key \"19900501\") leads to record 1, whose READ is "
         "\"19900502\""},
        {"an empty date filled in", 3, 15, "20200101",
         "BOOK_RD.NDX: note: entry 1 (key \"\") leads to record 3, whose READ is \"20200101\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table alone is put back and edited; the indexes keep the keys they were built with.
        // The entry numbers in the expected texts follow key order, not record order.
        writeWhole(file("BOOKS.DBF"), table);
        patchRecord(file("BOOKS.DBF"), c.record, c.offset, c.text);
        const std::string text = formatReport(check());
        if (*c.expected == '\0') {
            // passed() is no help here: the demo's layouts still name fields a table of three
            // lacks, so the report holds other findings. What counts is that no index is said to
            // differ.
            EXPECT_EQ(text.find("does not match"), std::string::npos) << text;
        } else {
            EXPECT_NE(("\n" + text).find(std::string("\n") + c.expected), std::string::npos)
                << text;
        }
    }
}

TEST_F(DemoCopy, WarningsDoNotFailTheCheck) {
    const struct {
        const char* what;
        const char* file;
        // Must stand in the demo's file as written, line ends included: TARNWELL.DEF has CR LF, so
        // "30\r\n0\r\n" is items 12 and 13, while the rows for the definition and screen files use
        // \n.
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"screen text off the screen", "MENU.SCR", "19,16,", "25,16,",
         "MENU.SCR:10: warning: Row 25, column 16 is off the caller's screen"},
        {"field below the record's rows", "LAYOUT1.LAY", "1,5,5,", "1,23,5,",
         "LAYOUT1.LAY:4: warning: Row 23, column 5 is outside the record's part"},
        {"a group too many", "ELEMENTS.DEF", "5,0,0\n", "5,0,0\n1,0,0\n",
         "ELEMENTS.DEF:4: warning: The file has 12 field groups for a table of 11 fields"},
        {"unclosed quote in a screen file", "MENU1.SCR", "first letters:\"", "first letters:",
         "MENU1.SCR:4: warning: The double quote that opens this text is not closed on its line: "
         "the door takes everything up to the next double quote, on line 5, as one text"},
        {"unclosed quote in a layout file", "LAYOUT1.LAY", "\"Name       : \"",
         "\"Name       : ",
         "LAYOUT1.LAY:4: warning: The double quote that opens this text is not closed on its "
         "line"},
        {"unclosed quote in the last item", "MENU2.SCR", "\"Symbol: \"\n", "\"Symbol: \n",
         "MENU2.SCR:6: warning: The double quote that opens this text is not closed on its line: "
         "the door takes the rest of the file, line ends included, as this text."},
        {"a 14th item", "TARNWELL.DEF", "30\r\n0\r\n", "30\r\n0\r\nSue\r\n",
         "TARNWELL.DEF:14: warning: There is a 14th item (\"Sue\"): the door reads 13 items"},
        {"lowest security written as a word", "TARNWELL.DEF", "30\r\n0\r\n", "30\r\nten\r\n",
         "TARNWELL.DEF:13: warning: The lowest security level \"ten\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readWhole(file(c.file));
        replaceIn(file(c.file), c.from, c.to);
        const CheckReport report = check();
        const std::string text = formatReport(report);
        EXPECT_TRUE(report.passed()) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // Exactly one warning: the edit must not set off a second finding of that level, and the
        // case before must have been undone.
        EXPECT_NE(text.find("ready for callers (1 warning)"), std::string::npos) << text;
        writeWhole(file(c.file), before);
    }
}

// A menu entry written "k.  by NAME" or "k.  Keyword search (NAME)" is held
// against search k, word for word.
TEST_F(DemoCopy, TheMenusEntriesAreHeldAgainstTheSearchesTheyName) {
    writeWhole(file("MENU.SCR"),
               "7,22,\"1.  by NAME\"\n"
               "8,22,\"2.  by SYMBOL\"\n"
               "9,22,\"3.  Keyword search (KEYWORDS)\"\n"
               "10,22,\"1.  by SYMBOL\"\n"
               "11,22,\"2.  Keyword search (SYMBOL)\"\n"
               "12,22,\"3.  by KEYWORDS\"\n"
               "13,22,\"3.  Keyword search (NAME)\"\n"
               "14,22,\"4.  by NAME\"\n"
               "15,22,\"0.  by NAME\"\n"
               "16,22,\"1.  Find an element by its name\"\n");
    const CheckReport report = check();
    const std::string text = formatReport(report);
    EXPECT_TRUE(report.passed()) << text;
    const std::string expected =
        "MENU.SCR:4: warning: The menu offers \"1.  by SYMBOL\", but search 1 looks records up "
        "by its index's key NAME.\n"
        "MENU.SCR:5: warning: The menu offers \"2.  Keyword search (SYMBOL)\", but search 2 looks "
        "records up by its index's key SYMBOL.\n"
        "MENU.SCR:6: warning: The menu offers \"3.  by KEYWORDS\", but search 3 is the keyword "
        "search in KEYWORDS.\n"
        "MENU.SCR:7: warning: The menu offers \"3.  Keyword search (NAME)\", but search 3 is the "
        "keyword search in KEYWORDS.\n"
        "MENU.SCR:8: warning: The menu offers \"4.  by NAME\", but the door has 3 searches: the "
        "answer 4 shows the menu again.\n"
        "MENU.SCR:9: warning: The menu offers \"0.  by NAME\", but the door has 3 searches: the "
        "answer 0 shows the menu again.\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("ready for callers (6 warnings)"), std::string::npos) << text;
}

// An index beside the table that no topic names (left from a search that
// was dropped, or made and never added) is a warning; the same file under
// another name (a link) is the topic's.
TEST_F(DemoCopy, AnIndexBesideTheTableThatNoSearchUsesIsAWarning) {
    // A copy is a file of its own, so it must be reported, and its lower-case name must not hide
    // it. The link made next shares its file with topic 1's index, which a comparison of names
    // alone would miss.
    fs::copy_file(file("ELEM_SY.NDX"), file("elem_old.ndx"));
    fs::create_hard_link(file("ELEM_NM.NDX"), file("NAMES.NDX"));
    const CheckReport report = check();
    const std::string text = formatReport(report);
    EXPECT_TRUE(report.passed()) << text;
    EXPECT_NE(text.find("ELEMENTS.DEF: warning: The index elem_old.ndx beside the table "
                        "ELEMENTS.DBF is used by no search (the door opens only the 2 indexes "
                        "named here, one per topic). To offer it, name it on a line after the "
                        "last index here and count one topic more in item 8 of TARNWELL.DEF; "
                        "else delete it.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("NAMES.NDX"), std::string::npos) << text;
    EXPECT_NE(text.find("ready for callers (1 warning)"), std::string::npos) << text;
}

// An index kept from an earlier build of the table: its build stamp differs
// from the table's, which the door takes for a rebuild under way.
TEST_F(DemoCopy, AnIndexOfAnotherBuildIsAnError) {
    std::string index = readWhole(file("ELEM_SY.NDX"));
    ASSERT_GE(index.size(), 512u);
    // The stamp is the last 8 bytes of the 512-byte header. Were it zero in the demo, the index
    // would count as unstamped and this test would prove nothing.
    ASSERT_NE(index.substr(504, 8), std::string(8, '\0')) << "the demo's index has a stamp";
    // XOR with a value other than zero changes the byte whatever it was, so the stamp is sure to
    // differ from the table's.
    index[504] = static_cast<char>(index[504] ^ 0x5A);
    writeWhole(file("ELEM_SY.NDX"), index);
    const CheckReport report = check();
    const std::string text = formatReport(report);
    EXPECT_FALSE(report.passed()) << text;  // the door refuses such a set
    EXPECT_NE(text.find("ELEMENTS.DEF:3: The index ELEM_SY.NDX was written by another "
                        "run of tarnwell-makedb than the table ELEMENTS.DBF"),
              std::string::npos)
        << text;

    index.replace(504, 8, std::string(8, '\0'));  // no stamp at all: another writer's index
    writeWhole(file("ELEM_SY.NDX"), index);
    EXPECT_EQ(formatReport(check()).find("another run"), std::string::npos);
}

TEST_F(DemoCopy, TheDoorsCommandLineDecidesHowTheDropFileIsRead) {
    // PCBOARD.SYS in the newer layout: the name at offset 84, the speed at 18.
    // Read in the older layout, the speed's digits stand in the name.
    std::string record(128, ' ');
    record.replace(18, 5, "14400");
    record.replace(84, 12, "GRACE HOPPER");
    writeWhole(file("PCBOARD.SYS"), record);
    setConfigLine(directory_, 3, "PCBOARD.SYS");
    const struct {
        const char* tail;
        const char* expected;
    } cases[] = {
        {"/P=14", "PCBOARD.SYS: note: caller \"GRACE HOPPER\", speed \"14400\""},
        {"3 /p=14", "PCBOARD.SYS: note: caller \"GRACE HOPPER\", speed \"14400\""},
        {"", "PCBOARD.SYS: note: caller \"14400\", speed \"\" (a local log-on)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        // A lowest security of 0 asks for none. PCBOARD.SYS gives no level, so with a higher one
        // the check would report a problem, as the next test shows.
        setConfigLine(directory_, 13, "0");
        PosixFileSystem files(directory_.string());
        const std::string text = formatReport(checkConfiguration(files, c.tail));
        // The same bytes are read two ways: with /P=14, in either case and after a node number
        // too, the name comes from offset 84; without it the speed's digits are taken for the name
        // and the speed is empty.
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_NE(text.find("PCBOARD.SYS: note: read as PCBOARD.SYS"), std::string::npos) << text;
    }
}

TEST_F(DemoCopy, AMinimumSecurityWithADropFileThatGivesNoneRefusesEveryone) {
    writeWhole(file("PCBOARD.SYS"), std::string(128, ' '));
    setConfigLine(directory_, 3, "PCBOARD.SYS");
    setConfigLine(directory_, 13, "10");
    PosixFileSystem files(directory_.string());
    const CheckReport report = checkConfiguration(files);
    const std::string text = formatReport(report);
    EXPECT_FALSE(report.passed()) << text;
    EXPECT_NE(text.find("TARNWELL.DEF:13: The PCBOARD.SYS gives no security level, so with a "
                        "lowest level of 10 every caller is refused"),
              std::string::npos)
        << text;
}

TEST_F(DemoCopy, ADropFileTheBoardHasNotWrittenYetIsANoteAndASampleStandsInForIt) {
    const struct {
        const char* what;
        const char* dropPath;  // item 3
        const char* sample;    // --drop
        const char* tail;      // the door's command line
        // A missing drop file passes, since the board writes it each time a caller opens the door;
        // a sample named with --drop that is missing or cannot be read does not.
        bool passes;
        const char* expected;
    } cases[] = {
        {"not written yet", "NODE1.DEF", "", "", true,
         "TARNWELL.DEF:3: note: the drop file NODE1.DEF is not there yet: the board writes it "
         "each time a caller opens the door. To check one now, give a sample of it with --drop "
         "FILE."},
        {"a sample stands in", "NODE1.DEF", "DORINFO1.DEF", "", true,
         "DORINFO1.DEF: note: read as DORINFOx.DEF (told by its name)"},
        // A sample is read by its own name, as /D= is: a DOOR.SYS stays one
        // with item 3 door32.sys, and the names that disagree are named.
        {"a DOOR.SYS sample with item 3 door32.sys", "door32.sys", "DOOR.SYS", "", true,
         "DOOR.SYS: note: caller \"ANN CALLER\", speed \"38400\", ANSI colour, security 100"},
        {"the sample's name and item 3's tell two kinds", "door32.sys", "DOOR.SYS", "", true,
         "DOOR.SYS: warning: By its name the sample is read as DOOR.SYS, but by the name in "
         "item 3, door32.sys, the board's drop file is read as DOOR32.SYS: the door reads a "
         "drop file as its name tells, so give it the name the board writes."},
        {"a sample whose own name tells another kind", "NODE1.DEF", "SAMPLE.TXT", "", false,
         "SAMPLE.TXT: As a RBBS node file this drop file ends too early; the door stops at "
         "start-up."},
        {"a sample that is not there", "NODE1.DEF", "NOSUCH.DEF", "", false,
         "NOSUCH.DEF: The sample drop file given with --drop cannot be found."},
        {"a directory on the path missing", "nodes/9/DORINFO1.DEF", "", "", true,
         "TARNWELL.DEF:3: warning: The drop file nodes/9/DORINFO1.DEF cannot be found: a "
         "directory on its path is missing."},
        {"/D= names it in place of item 3", "NODE1.DEF", "", "1 /D=DORINFO1.DEF", true,
         "DORINFO1.DEF: note: read as DORINFOx.DEF (told by its name)"},
        {"a sample of the kind /D= names", "NODE1.DEF", "DOOR.SYS", "/D=nodes/1/DOOR.SYS", true,
         "DOOR.SYS: note: read as DOOR.SYS (told by its name)"},
        {"a sample of another kind than /D= names", "NODE1.DEF", "DORINFO1.DEF",
         "/D=nodes/1/door32.sys", true,
         "DORINFO1.DEF: warning: By its name the sample is read as DORINFOx.DEF, but by the name "
         "of /D=, nodes/1/door32.sys, the board's drop file is read as DOOR32.SYS"},
        {"/D= with a directory missing", "DORINFO1.DEF", "", "/D=nodes/9/DORINFO1.DEF", true,
         "/D=nodes/9/DORINFO1.DEF: warning: The drop file nodes/9/DORINFO1.DEF cannot be found: "
         "a directory on its path is missing."},
        {"/D= names a DOOR32.SYS with the board's minutes left", "DORINFO1.DEF", "",
         "/D=node2/door32.sys", true,
         "node2/door32.sys: note: caller \"Ann Node\", speed \"38400\", ANSI colour, security "
         "100, 8-bit line, 2 minutes left on the board (fewer than item 12: the visit takes "
         "them)"},
    };
    // A DORINFO file under a name that tells no such kind: it is read as an RBBS node file and
    // found too short, though its contents are good. The name decides the reader.
    fs::copy(file("DORINFO1.DEF"), file("SAMPLE.TXT"));
    std::vector<std::string> doorSysLines(31);  // DOOR.SYS, lines counted from 0 here
    doorSysLines[0] = "COM1:";
    doorSysLines[1] = "38400";
    doorSysLines[2] = "8";
    doorSysLines[3] = "1";
    doorSysLines[9] = "ANN CALLER";
    doorSysLines[14] = "100";
    doorSysLines[18] = "60";
    doorSysLines[19] = "GR";
    std::string doorSys;
    for (const std::string& line : doorSysLines) doorSys += line + "\r\n";
    writeWhole(file("DOOR.SYS"), doorSys);
    // node2 exists while nodes does not, so node2/door32.sys can be opened and
    // nodes/9/DORINFO1.DEF is reported for its missing directory.
    fs::create_directory(file("node2"));
    // The ninth line, 2, is the minutes left, below the 30 of item 12, which is why the expected
    // note says the visit takes them.
    writeWhole(file("node2/door32.sys"), "2\n5\n38400\nBoard\n1\nAnn Node\nann\n100\n2\n1\n2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setConfigLine(directory_, 3, c.dropPath);
        CheckOptions options;
        options.dropFile = c.sample;
        options.commandTail = c.tail;
        PosixFileSystem files(directory_.string());
        const CheckReport report = checkConfiguration(files, options);
        const std::string text = formatReport(report);
        EXPECT_EQ(report.passed(), c.passes) << text;
        EXPECT_NE(("\n" + text).find(std::string("\n") + c.expected), std::string::npos) << text;
    }
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied at once, because setenv may make the pointer from getenv
        // invalid.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; a string literal
    // does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(DemoCopy, TheComDeviceTheDoorWouldOpenIsLookedAt) {
    int master = -1;
    int slave = -1;
    char terminal[128] = {};
    // terminal receives the path of the slave side, which the check can open like a serial device.
    // Both ends stay open until the loop is done, since the slave goes away with its master.
    ASSERT_EQ(::openpty(&master, &slave, terminal, nullptr, nullptr), 0);
    writeWhole(file("NOTATTY"), "");
    const std::string notATerminal = file("NOTATTY").string();
    const std::string missing = file("ttyNONE").string();
    // A caller on the line, unless a case says otherwise.
    const std::string remote = "BOARD\r\nSUE\r\nSYSOP\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\n"
                               "DEMO\r\nCALLER\r\nTown\r\n2\r\n100\r\n60\r\n";
    const struct {
        const char* what;
        const char* port;
        std::string device;  // TARNWELL_COM1
        const char* tail;
        // Chooses the drop file: the demo's, a local log-on, or the remote caller above. A missing
        // device is a warning for the first and a problem for the second, except with COM1/F,
        // where the local caller fails too.
        bool localCaller;
        bool passes;
        std::string expected;  // "" for no finding on line 4
    } cases[] = {
        {"a pseudo-terminal", "COM1", terminal, "", false, true,
         std::string("TARNWELL.DEF:4: note: COM1 is ") + terminal +
             ", a terminal the door can open"},
        {"a file that is no terminal", "COM1", notATerminal, "", false, false,
         "TARNWELL.DEF:4: The port is COM1, and the device of COM1, " + notATerminal +
             " (from TARNWELL_COM1) is not a terminal (a serial device): every caller goes back "
             "to the board, and the door reports \"ERRROR WITH RBBS's MESSAGE FILE DORINFO1.DEF\""},
        {"a device that is not there", "COM1", missing, "", false, false,
         "TARNWELL.DEF:4: The port is COM1, and the device of COM1, " + missing +
             " (from TARNWELL_COM1) is not there: every caller meets \"Unable to find/open " +
             missing + "\" and goes back to the board."},
        {"the FOSSIL-style driver opens it for a local log-on too", "COM1/F", missing, "", true,
         false,
         "TARNWELL.DEF:4: The port is COM1, and the device of COM1, " + missing +
             " (from TARNWELL_COM1) is not there: every caller goes back to the board: the "
             "FOSSIL-style driver opens the device before the drop file is read"},
        {"a local log-on does not open it", "COM1", missing, "", true, true,
         "TARNWELL.DEF:4: warning: The port is COM1, and the device of COM1, " + missing +
             " (from TARNWELL_COM1) is not there. This drop file's caller is a local log-on"},
        {"a caller on the board's socket", "COM1", missing, "/H=5", false, true,
         "TARNWELL.DEF:4: note: the caller is on the board's socket, so the door opens no "
         "device for COM1"},
        {"standard input and output", "STDIO", missing, "", false, true, ""},
        {"the local workstation", "COM0", missing, "", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setConfigLine(directory_, 4, c.port);
        // The demo's drop file is read from the build tree, because an earlier pass may have
        // overwritten the one in the copy.
        writeWhole(file("DORINFO1.DEF"),
                   c.localCaller ? readWhole(fs::path(TARNWELL_BINARY_DIR) / "demo/DORINFO1.DEF")
                                 : remote);
        // Named, so that it lives to the end of the pass: an unnamed object would put the variable
        // back before the check reads it.
        const ScopedVariable device("TARNWELL_COM1", c.device);
        CheckOptions options;
        options.commandTail = c.tail;
        PosixFileSystem files(directory_.string());
        const CheckReport report = checkConfiguration(files, options);
        const std::string text = formatReport(report);
        EXPECT_EQ(report.passed(), c.passes) << text;
        if (c.expected.empty()) {
            EXPECT_EQ(text.find("TARNWELL.DEF:4:"), std::string::npos) << text;
        } else {
            EXPECT_NE(("\n" + text).find("\n" + c.expected), std::string::npos) << text;
        }
    }
    ::close(slave);
    ::close(master);
}

TEST_F(DemoCopy, AComDeviceTheBoardsUserMayNotOpenIsNamedWithItsDefaultPath) {
    setConfigLine(directory_, 4, "COM2");
    writeWhole(file("DORINFO1.DEF"), "BOARD\r\nSUE\r\nSYSOP\r\nCOM2\r\n2400 BAUD,N,8,1\r\n0\r\n"
                                     "DEMO\r\nCALLER\r\nTown\r\n2\r\n100\r\n60\r\n");
    ::unsetenv("TARNWELL_COM2");
    std::string probed;
    CheckOptions options;
    // Permissions cannot be taken away from a test run as root: the probe's
    // answer stands in.
    options.probeDevice = [&](const std::string& path) {
        probed = path;
        return DeviceProbe{DeviceState::NoAccess, EACCES};
    };
    PosixFileSystem files(directory_.string());
    const CheckReport report = checkConfiguration(files, options);
    const std::string text = formatReport(report);
    EXPECT_FALSE(report.passed()) << text;
    // COMn without a variable is /dev/ttyS(n-1), so COM2 gives ttyS1. The probe stands in for the
    // opening, so the machine needs no such port.
    EXPECT_EQ(probed, "/dev/ttyS1");
    EXPECT_NE(text.find("TARNWELL.DEF:4: The port is COM2, and the device of COM2, /dev/ttyS1 "
                        "(TARNWELL_COM2 is not set: the default) cannot be opened for reading "
                        "and writing by this user (Permission denied)"),
              std::string::npos)
        << text;
}

TEST(CheckTool, AnswersVersionOnStandardOutput) {
    const std::string command = "'" + std::string(TARNWELL_BINARY_DIR) + "/tarnwell-check' --version";
    // popen passes on standard output alone, so a version printed to standard error would leave
    // fgets without a line.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(::pclose(pipe), 0);
    // fgets keeps the line end, so it is part of the comparison. The version stands here as text
    // and has to be changed along with the tool's.
    EXPECT_STREQ(line, "tarnwell-check 1.92\n");
}

TEST_F(DemoCopy, TheToolExitsOneWhenACallerWouldFailAndTwoForAUsageError) {
    // The tool checks the directory it is run in, hence the cd. The string is run twice: first on
    // the whole demo, later with a layout missing.
    const std::string tool = "cd '" + directory_.string() + "' && '" +
                             std::string(TARNWELL_BINARY_DIR) + "/tarnwell-check' >/dev/null";
    EXPECT_EQ(std::system(tool.c_str()), 0);
    const std::string withSample = "cd '" + directory_.string() + "' && '" +
                                   std::string(TARNWELL_BINARY_DIR) +
                                   "/tarnwell-check' --drop DORINFO1.DEF 1 >/dev/null";
    EXPECT_EQ(std::system(withSample.c_str()), 0);
    const std::string misused = "cd '" + directory_.string() + "' && '" +
                                std::string(TARNWELL_BINARY_DIR) +
                                "/tarnwell-check' --bogus 2>/dev/null";
    int status = std::system(misused.c_str());
    // system returns a wait status, not the exit code: WIFEXITED must hold before WEXITSTATUS
    // means anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    fs::remove(file("LAYOUT3.LAY"));
    status = std::system(tool.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace tarnwell
