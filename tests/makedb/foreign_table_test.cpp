// tarnwell-makedb with a table as input: tables of other writers (small files
// in tests/data/foreign and tests/data/dbase, see their READMEs, or made here
// byte by byte where no writer at hand makes them) come out as dBASE III
// tables with their memo text and indexes; damaged ones are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "dbase/foreign_table.h"
#include "dbase/format.h"
#include "files/posix_file_system.h"
#include "makedb/makedb_command.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

// Reads in binary so that the 0Dh, 0Ah and 1Ah bytes of tables and memos arrive unchanged. A
// missing file leaves the stream failed without end of file, so the check fails with the file's
// name and an empty string is returned; the calling test runs on.
std::string readData(const std::string& name) {
    std::ifstream in(std::string(TARNWELL_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << name;
    return bytes.str();
}

// The é is given in UTF-8 because readBack turns what it reads from the output into UTF-8 before
// the comparison.
const std::string kMemo = "First line of the memo.\r\nSecond line: caf\xC3\xA9.";
// 10 + 70 * 12 = 850 characters, more than one 512-byte block of a dBASE III memo file, so the
// text has to be followed across a block boundary. It ends in a blank, which must survive:
// readBack does not trim memo text.
std::string longMemo() {
    std::string text = "Long memo ";
    for (int i = 0; i < 70; ++i) text += "lorem ipsum ";
    return text;
}

// A dBASE IV table with memo: version 8Bh, code page 850 named by the
// language driver byte 02h, a .DBT of 1024-byte blocks whose memos start with
// FF FF 08 00 and their length, the way dBASE IV writes them.
void writeDbase4(const TempFolder& folder) {
    const std::string record1 = std::string("Ann       ") + "         1";
    const std::string record2 = std::string("\x8Fse      ") + "         2";  // Åse in CP850
    const std::string record3 = std::string("Gone      ") + "          ";
    std::string table = dbase_test::tableBytes({{"NAME", 'C', 10}, {"NOTES", 'M', 10}},
                                               {record1, record2, record3}, '\x8B');
    // Without this byte nothing in the table names code page 850, and the 8Fh of the second record
    // would have no stated meaning.
    table[29] = 0x02;
    // Marks the third record deleted. A record takes 21 bytes, the flag byte and two fields of 10,
    // so its flag lies 2 * 21 bytes after the header. The test expects two records and a message
    // about the one left out.
    table[read16(table.data() + dbf::kHeaderLength) + 2 * 21] = '*';
    folder.write("DB4.DBF", table);
    // The ø of "Møre" (9Bh in code page 850) is not in code page 437.
    std::string memo(1024, '\0');
    // The next free block: the header fills block 0 and the two memos blocks 1 and 2, the numbers
    // that the NOTES fields of the records hold.
    write32(memo, 0, 3);
    memo.replace(8, 3, "DB4");
    // The block size stands in the header at byte 20. A reader that assumed 512 would look for
    // block 1 inside the header, which is 1024 bytes long.
    write16(memo, 20, 1024);
    for (const std::string& text : {std::string("Memo of Ann.\r\n"), std::string("M\x9Bre")}) {
        // The length 4 is passed because the marker ends in a zero byte, which a plain C string
        // would drop.
        std::string block("\xFF\xFF\x08\x00", 4);
        // The length counts the 8 bytes of marker and length too: "Memo of Ann.\r\n" has 14
        // characters, so 22 is stored and a reader has to take 8 off again.
        append32(block, uint32_t(text.size() + 8));
        block += text;
        // Padding to a full block puts the second memo at byte 2048, which is block 2 * 1024.
        block.resize(1024, '\0');
        memo += block;
    }
    folder.write("DB4.DBT", memo);
}

// A Visual FoxPro table with V fields (version 32h), which python3-dbf does
// not write: NAME V 10 may be null, CODE V 6 may not. _NullFlags gives NAME
// bit 0 (shorter than the field, its length in the last byte) and bit 1
// (null), CODE bit 2 (shorter).
void writeVisualFoxProVarchar(const TempFolder& folder) {
    std::string table(32, '\0');
    table[0] = 0x32;
    write32(table, dbf::kRecordCount, 2);
    // Header, three field descriptors, the 0Dh that ends them and the 263-byte backlink of Visual
    // FoxPro: 32 + 96 + 1 + 263 = 392. The records start there, not right after the 0Dh.
    const uint32_t headerLength = 32 + 3 * 32 + 1 + 263;
    write16(table, dbf::kHeaderLength, headerLength);
    write16(table, dbf::kRecordLength, 1 + 10 + 6 + 1);
    table[29] = 0x03;
    struct Field {
        std::string name;
        char type;
        int width;
        char flags;
    };
    // Byte 0 of a record is the deletion flag, so fields start at 1: NAME at 1, CODE at 11,
    // _NullFlags at 17. The end, 18, must equal the record length set above.
    size_t offset = 1;
    // Flag 02h lets a field be null; 05h marks _NullFlags as a binary system column. That column
    // must not reach the output, which the test expects to have just two fields.
    for (const Field& f : {Field{"NAME", 'V', 10, 0x02}, Field{"CODE", 'V', 6, 0x00},
                           Field{"_NullFlags", '0', 1, 0x05}}) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        write32(d, 12, uint32_t(offset));
        d[16] = char(f.width);
        d[18] = f.flags;
        table += d;
        offset += size_t(f.width);
    }
    table += '\x0D';
    table.resize(headerLength, '\0');  // the backlink
    // NAME is short: "Ann", six filler bytes and the length 3 in the tenth byte, with bit 0 set.
    // CODE fills its width, so bit 2 stays clear and its last byte F is text, not a length. "\x03"
    // is a literal of its own because the hex escape would otherwise swallow the letters ABCDEF.
    table += std::string(" Ann") + std::string(6, '\0') + "\x03" + "ABCDEF" + "\x01";
    // The flags 06h are bits 1 and 2: NAME is null and comes out blank, CODE is short with the
    // length 1 in its sixth byte.
    table += std::string(" ") + std::string(10, '\0') + "X" + std::string(4, '\0') + "\x01" + "\x06";
    table += '\x1A';
    folder.write("VARCHAR.DBF", table);
}

// One input and what the conversion must make of it. Where data is empty, the table name decides
// which function above makes the files, so the name here and the one tested in the loop must
// agree.
struct WriterCase {
    std::string writer;
    std::vector<std::string> data;  // files copied from tests/data
    std::vector<std::string> options;
    std::string table;              // the input, in the temporary folder
    std::string index;              // the field indexed
    std::string types;              // of the dBASE III table written
    // Records marked deleted are not counted. The list below may be shorter than this; then just
    // the first records are compared.
    size_t count;                   // records written
    // The first records, each field's text as UTF-8 (trailing blanks
    // dropped); a memo field's entry is its memo text.
    std::vector<std::vector<std::string>> records;
    // Fragments looked for in the error stream, where notes appear even when the run succeeds.
    std::vector<std::string> notes;  // each found in the messages
};

class ForeignTableTest : public ::testing::Test {
protected:
    // The records of the table written, as WriterCase::records has them.
    std::vector<std::vector<std::string>> readBack(const std::string& table, std::string& types) {
        std::vector<std::vector<std::string>> records;
        int handle = 0, memo = 0;
        EXPECT_EQ(library.OpenTable(folder.file(table), handle), 0);
        // Failing to open a memo file is no error here, as many outputs have none. Names are
        // passed without an extension: "OUT" stands for OUT.DBF and its memo file.
        const bool withMemo = library.OpenMemo(folder.file(table), memo) == 0;
        double count = 0;
        int fields = 0;
        EXPECT_EQ(library.TableInfo(handle, count, fields), 0);
        types.clear();
        // The library numbers fields and records from 1, while types is a string counted from 0,
        // hence the f - 1 below.
        for (int f = 1; f <= fields; ++f) {
            std::string letter;
            library.FieldInfo(handle, f, letter);
            types += letter;
        }
        for (int r = 1; r <= int(count); ++r) {
            std::string record, text;
            EXPECT_EQ(library.ReadRecord(handle, r, record), 0);
            records.emplace_back();
            for (int f = 1; f <= fields; ++f) {
                EXPECT_EQ(library.GetField(handle, f, record, text), 0);
                if (types[size_t(f - 1)] == 'M') {
                    std::string memoText;
                    // The field itself holds the memo's block number as text. A blank one means
                    // the record has no memo, and its entry stays empty, as for the second record
                    // of the Clipper case.
                    if (withMemo && !trimBlanks(text).empty()) {
                        EXPECT_EQ(library.GetMemo(memo, text, memoText), 0);
                    }
                    text = memoText;
                } else {
                    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0,
                    // so the result is empty. Leading blanks stay, which lets the expected numbers
                    // check column width and decimals: "  12.5".
                    text = text.substr(0, text.find_last_not_of(' ') + 1);
                }
                // The written table is in code page 437, whatever the input used, so one
                // conversion serves all cases.
                records.back().push_back(cp437ToUtf8(text));
            }
        }
        return records;
    }

    TempFolder folder;
    // Must stay declared before library, which is constructed from it; members are initialised in
    // order of declaration.
    PosixFileSystem files;
    DbaseLibrary library{files};
};

TEST_F(ForeignTableTest, TablesOfOtherWritersBecomeDbase3Tables) {
    // 283 characters, too long for a dBASE III character field, whose limit is 254. The column is
    // therefore expected as a memo, the first M in "CMM".
    const std::string wide = std::string(280, 'w') + "end";
    // LibreOffice took the CSV's 1048-01-01 and 1070-06-15 as Julian
    // calendar dates and stored them as Gregorian ones: a week later.
    const std::vector<std::vector<std::string>> cities = {
        {"Oslo", "709000", "10480107"},
        {"Bergen", "291000", "10700621"},
        {"Tromso", " 77000", "17940101"}};
    // The type strings show the conversions: F, I, Y and B fields become N, a T field becomes C
    // text with date and time, and a V field becomes C. Characters outside code page 437 are
    // expected as a near letter, such as the o in "Tromso", with a note giving their number.
    const WriterCase cases[] = {
        {"python3-dbf, dBASE III with a record marked deleted",
         {"foreign/DB3.DBF", "foreign/DB3.DBT"},
         {},
         "DB3.DBF",
         "NAME",
         "CDNLM",
         2,
         {{"Ann", "19850216", "  12.5", "T", kMemo}, {"Bob", "", "  -3.0", "?", longMemo()}},
         {"1 record marked deleted was left out"}},
        {"python3-dbf, Clipper: a character field of 300, code page 850",
         {"foreign/CLIPPER.DBF", "foreign/CLIPPER.DBT"},
         {},
         "CLIPPER.DBF",
         "NAME",
         "CMM",
         2,
         {{"Ann", wide, kMemo}, {"\xC3\x85se", "short", ""}},
         {"field WIDE: a character field of 300 characters", "code page CP850"}},
        {"python3-dbf, FoxPro 2 with an .FPT",
         {"foreign/FOXPRO.DBF", "foreign/FOXPRO.FPT"},
         {},
         "FOXPRO.DBF",
         "NAME",
         "CDNNM",
         2,
         {{"Zo\xC3\xAB", "19991231", "   7.0", "   1.250", kMemo},
          {"Bob", "", "", "", longMemo()}},
         {"field RATE: a floating point field (F)"}},
        {"python3-dbf, Visual FoxPro: I, Y, B, T, nulls, a G field, code page 1252",
         {"foreign/VFP.DBF", "foreign/VFP.FPT"},
         {},
         "VFP.DBF",
         "STAMP",
         "CNNNCDM",
         2,
         {{"Caf\xC3\xA9 's", "         42", "            19.2500", "           0.125000",
           "2026-12-22 13:45:30", "19850216", kMemo},
          {"", "         -7", "            -0.5000", "        1000.500000", "", "", longMemo()}},
         {"field COUNT: an integer field (I)", "field PRICE: a currency field (Y)",
          "field RATIO: a double field (B)", "field STAMP: a date and time field (T)",
          "field PICTURE (type G) has no dBASE III form and is left out", "code page CP1252",
          "1 character had no code page 437 form", "1 record marked deleted was left out"}},
        {"made here: dBASE IV, memo blocks of 1024 with their length",
         {},
         {},
         "DB4.DBF",
         "NAME",
         "CM",
         2,
         {{"Ann", "Memo of Ann.\r\n"}, {"\xC3\x85se", "More"}},
         {"code page CP850", "1 record marked deleted was left out"}},
        {"made here: Visual FoxPro V fields, short, full and null",
         {},
         {},
         "VARCHAR.DBF",
         "CODE",
         "CC",
         2,
         {{"Ann", "ABCDEF"}, {"", "X"}},
         {"field NAME: a variable-length character field (V)"}},
        {"Xbase64, dBASE III with memo",
         {"dbase/xb/CARS.DBF", "dbase/xb/CARS.DBT"},
         {},
         "CARS.DBF",
         "PRICE",
         "CCDNM",
         250,
         {{"Lada", "LAD-001", "19730604", "  -208.1",
           "Car 1 made by Lada.\r\nSecond paragraph for LAD-001."}},
         {}},
        {"LibreOffice 7.4, its default: UTF-8 text, no code page named",
         {"foreign/LO_UTF8.dbf"},
         {},
         "LO_UTF8.dbf",
         "NAME",
         "CND",
         3,
         cities,
         {"names no code page, and its text is UTF-8", "1 character had no code page 437"}},
        {"LibreOffice 7.4 told to write code page 850, which it does not name",
         {"foreign/LO_850.dbf"},
         {"--codepage=cp850"},
         "LO_850.dbf",
         "FOUNDED",
         "CND",
         3,
         cities,
         {"the text is in code page CP850", "1 character had no code page 437"}},
    };
    // Each case fills the folder, converts to OUT.DBF, reads that back, walks the index and
    // empties the folder again.
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.writer);
        for (const std::string& name : c.data) {
            // Drops the folder part, so "foreign/DB3.DBT" becomes DB3.DBT and lies beside its
            // table, where the memo file is looked for.
            folder.write(name.substr(name.rfind('/') + 1), readData(name));
        }
        if (c.table == "DB4.DBF") writeDbase4(folder);
        if (c.table == "VARCHAR.DBF") writeVisualFoxProVarchar(folder);
        std::ostringstream out, err;
        std::vector<std::string> arguments = c.options;
        // Options come first, then the index as FIELD=path, then input and output.
        arguments.insert(arguments.end(), {"--index", c.index + "=" + folder.file("OUT_IX.NDX"),
                                           folder.file(c.table), folder.file("OUT.DBF")});
        ASSERT_EQ(runMakeDb(arguments, out, err), 0)
            << err.str();
        EXPECT_NE(out.str().find(std::to_string(c.count) + " records"), std::string::npos)
            << out.str();
        for (const std::string& note : c.notes) {
            EXPECT_NE(err.str().find(note), std::string::npos) << note << "\n" << err.str();
        }
        std::string types;
        std::vector<std::vector<std::string>> records = readBack("OUT", types);
        EXPECT_EQ(records.size(), c.count);
        // Cut down after the full count has been checked: CARS yields 250 records but lists one.
        // If too few came back, the lists still differ and the comparison fails.
        records.resize(std::min(records.size(), c.records.size()));
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(types, c.types);
        int index = 0, keyLength = 0;
        EXPECT_EQ(library.OpenIndex(folder.file("OUT_IX"), index, keyLength), 0);
        std::string key;
        double record = 0;
        size_t entries = 0;
        // Step 0 gives the first entry and +1 the next, until a status other than 0 ends the walk.
        // Every written record must have an entry, even one with a blank key, like the second
        // STAMP of the Visual FoxPro case.
        for (int status = library.IndexMove(index, key, 0, record); status == 0;
             status = library.IndexMove(index, key, +1, record)) {
            ++entries;
        }
        EXPECT_EQ(entries, c.count);
        library.CloseIndex(index);
        // All cases write the same output names. A memo file left by one case could be opened by
        // readBack in the next, even if that one should have none.
        for (const std::string& name : folder.files()) ::unlink(folder.file(name).c_str());
    }
}

// A sysop rebuilds the indexes of a table edited elsewhere by naming it as
// input and output: it is read whole before the new files take its place.
TEST_F(ForeignTableTest, RebuildsATableInPlace) {
    folder.write("CARS.DBF", readData("dbase/xb/CARS.DBF"));
    folder.write("CARS.DBT", readData("dbase/xb/CARS.DBT"));
    std::ostringstream out, err;
    // With no path after the field name, the index is named after the field and put beside the
    // output, as the file list below shows.
    ASSERT_EQ(runMakeDb({"--index", "MAKE", folder.file("CARS.DBF"), folder.file("CARS.DBF")},
                        out, err),
              0)
        << err.str();
    // This local list hides the fixture's member of the same name. It is sorted so that the
    // comparison does not depend on directory order, and it also proves that no temporary file
    // stays behind.
    std::vector<std::string> files = folder.files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CARS.DBF", "CARS.DBT", "MAKE.NDX"}));
    std::string types;
    const std::vector<std::vector<std::string>> records = readBack("CARS", types);
    ASSERT_EQ(records.size(), 250u);
    // Element 16 is record 17. Its date is blank, so an empty date has to survive the rewrite
    // along with the memo.
    EXPECT_EQ(records[16], (std::vector<std::string>{
                               "Honda", "HON-017", "", "  2462.3",
                               "Car 17 made by Honda.\r\nSecond paragraph for HON-017."}));
    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("MAKE"), index, keyLength), 0);
    std::string key;
    double record = 0;
    std::vector<int> first;
    for (int status = library.IndexMove(index, key, 0, record); status == 0 && first.size() < 5;
         status = library.IndexMove(index, key, +1, record)) {
        first.push_back(int(record));
    }
    // Record numbers in key order. An index left in table order would give 1, 2, 3, 4, 5.
    EXPECT_EQ(first, (std::vector<int>{11, 23, 35, 47, 59}));
}

// What cannot be read is refused with a plain message, and nothing is
// written; a record that cannot be read is named with the others.
TEST_F(ForeignTableTest, DamagedTablesAreRefused) {
    const std::string plain = dbase_test::tableBytes({{"NAME", 'C', 4}, {"N", 'N', 3}},
                                                     {"Ann  1", "Bob  2"});
    // The second record points to block 9 and the third holds a letter where a block number
    // belongs. Both faults must be reported in one run, while the first record's memo is sound.
    const std::string withMemo =
        dbase_test::tableBytes({{"NAME", 'C', 4}, {"NOTES", 'M', 10}},
                               {"Ann          1", "Bob          9", "Cy   x"}, '\x83');
    // A 512-byte header and one memo at block 1, ended by two 1Ah bytes: 518 bytes in all. Block 9
    // would start at byte 4608, far past the end.
    std::string memo(512, '\0');
    write32(memo, 0, 2);
    memo += std::string("text\x1A\x1A", 6);
    // Works on a copy and overwrites as many bytes as the replacement has, so the file keeps its
    // length and nothing after the change moves. Replacements with zero bytes need an explicit
    // length, or they would be cut short at the first zero.
    const auto changed = [](std::string bytes, size_t at, std::string with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // An .FPT header keeps its block size in bytes 6 and 7, high byte first; here both are zero.
    // The table for this case gets version F5h, FoxPro with a memo, so that the .FPT is the file
    // consulted.
    std::string fpt(512, '\0');
    fpt[7] = 0;  // block size 0
    struct Case {
        std::string what;
        std::string table;
        std::string memoName;  // beside OLD.DBF
        std::string memo;
        // What must follow directly after the program and table name; it may be just the start of
        // the message, or span several lines.
        std::string message;
    };
    // Numbers in the header are stored low byte first: FF 7F at byte 8 reads as 32767, and 20 00
    // as 32, which leaves no room for a field. Byte 32 + 16 is the width of NAME; 40h makes it 64,
    // so the record would need 1 + 64 + 3 = 68 bytes instead of 8.
    const Case cases[] = {
        {"too short", plain.substr(0, 40), "", "", "too short for a table"},
        {"header longer than the file", changed(plain, 8, std::string("\xFF\x7F", 2)), "", "",
         "damaged: the header (32767 bytes) is longer than the file"},
        {"header too small", changed(plain, 8, std::string("\x20\x00", 2)), "", "",
         "damaged: the header length 32 is too small"},
        {"record length 0", changed(plain, 10, std::string("\x00\x00", 2)), "", "",
         "damaged: the record length is 0"},
        {"a field of width 0", changed(plain, 32 + 16, std::string("\x00", 1)), "", "",
         "damaged: field NAME has width 0"},
        {"fields longer than the record", changed(plain, 32 + 16, std::string("\x40", 1)), "",
         "", "damaged: the fields need more than the record length of 8 bytes"},
        {"no field", changed(plain, 32, std::string("\x0D", 1)), "", "",
         "damaged: the header describes no field"},
        {"dBASE 7", changed(plain, 0, std::string("\x04", 1)), "", "", "a dBASE 7 table"},
        {"not a table", changed(plain, 0, std::string("P", 1)), "", "",
         "not a dBASE table (its first byte is 50h)"},
        {"memo file missing", withMemo, "", "", "its memo file"},
        {"memo block past the end and a memo field holding letters", withMemo, "OLD.DBT", memo,
         "record 2, column 2 (NOTES): the memo at block 9 lies past the end of the memo file\n"
         "tarnwell-makedb: OLD.DBF: record 3, column 2 (NOTES): \"x\" is not a memo block number\n"
         "tarnwell-makedb: OLD.DBF: 2 faults, nothing written"},
        {"FoxPro memo block size 0", changed(withMemo, 0, std::string("\xF5", 1)), "OLD.FPT", fpt,
         "damaged: the memo file OLD.FPT gives a block size of 0"},
        {"unknown code page", plain, "", "", "the code page CP4711 is not one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case, so neither a memo file nor a NEW.DBF of an earlier one can
        // affect the result.
        for (const std::string& name : folder.files()) ::unlink(folder.file(name).c_str());
        folder.write("OLD.DBF", c.table);
        if (!c.memoName.empty()) folder.write(c.memoName, c.memo);
        std::ostringstream out, err;
        std::vector<std::string> arguments = {"OLD.DBF", folder.file("NEW.DBF")};
        // Chosen by the case's description, so renaming that case means changing this test too.
        if (c.what == "unknown code page") arguments.insert(arguments.begin(), "--codepage=CP4711");
        // Run in the folder, so that the messages name OLD.DBF as given.
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(::chdir(folder.path().c_str()), 0);
        const int code = runMakeDb(arguments, out, err);
        // The working directory belongs to the whole process. It is restored before the results
        // are checked, so a failed check cannot leave later cases or tests running in the
        // temporary folder.
        ASSERT_EQ(::chdir(here), 0);
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.str().find("tarnwell-makedb: OLD.DBF: " + c.message), std::string::npos)
            << err.str();
        // Taken after the run: the refusal must not leave even a partly written output table.
        std::vector<std::string> files = folder.files();
        EXPECT_EQ(std::count(files.begin(), files.end(), "NEW.DBF"), 0);
    }
}

}  // namespace
}  // namespace tarnwell
