// Files written by other dBASE programs (tests/data/dbase, see its README):
// record contents, memo texts and complete index orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/basic_text.h"
#include "dbase/dbase_library.h"
#include "files/posix_file_system.h"

namespace tarnwell {
namespace {

// Runs the library against tables, memos and indexes produced elsewhere and compares what it reads
// with known values. The fixture's helpers open a table, fetch one field or memo as text, and walk
// an index in both directions; each test opens its own files through them or directly on the
// library. Field text is compared with its padding blanks unless a test trims it. Index tests
// compare the walk with an order worked out independently, from the table's fields or a formula.
const std::string kData = std::string(TARNWELL_TEST_DATA) + "/dbase/";

class CompatTest : public ::testing::Test {
protected:
    // Uses EXPECT because the fatal ASSERT macros compile only in functions returning void. A
    // failed open is recorded and the test goes on with whatever handle it got.
    int openTable(const std::string& name) {
        int handle = 0;
        EXPECT_EQ(library.OpenTable(kData + name, handle), 0) << name;
        return handle;
    }
    // Reads the whole record first, then cuts the field out of that buffer. Field numbers start at
    // 1, and the text keeps its full width, so a blank date comes back as eight blanks.
    std::string field(int table, double record, int number) {
        std::string buffer, text;
        EXPECT_EQ(library.ReadRecord(table, record, buffer), 0);
        EXPECT_EQ(library.GetField(table, number, buffer, text), 0);
        return text;
    }
    // The field's text names the memo. GetMemo's status is ignored: when it delivers nothing, the
    // preset "(none)" survives, which keeps a record without a memo apart from one whose memo is
    // empty ("").
    std::string memo(int table, int memoHandle, double record, int number) {
        std::string text = "(none)";
        library.GetMemo(memoHandle, field(table, record, number), text);
        return text;
    }
    // Every (record number) of an index in order, walked forwards; checks the
    // backward walk gives the same order reversed.
    std::vector<int> indexOrder(int index, std::vector<std::string>* keys = nullptr) {
        std::vector<int> order;
        std::string key;
        double record = 0;
        // Direction 0 seeks the first entry at or above the key. An empty key therefore lands on
        // the first entry, even in the numeric index, which starts with a negative price.
        EXPECT_EQ(library.IndexMove(index, key, 0, record), 0);
        // The entry found by the seek is stored before any step is taken. The cap of 100000
        // entries ends the walk should the index lead in a circle.
        do {
            order.push_back(int(record));
            if (keys) keys->push_back(key);
        } while (library.IndexMove(index, key, +1, record) == 0 && order.size() < 100000);
        std::vector<int> backwards;
        // The forward walk ended with a step past the last entry, so the first step back must
        // return that last entry again. If it did not, this list would be one short of the forward
        // one.
        while (library.IndexMove(index, key, -1, record) == 0 && backwards.size() < 100000) {
            backwards.push_back(int(record));
        }
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, order);
        return order;
    }

    // Declared before the library, which is constructed from it; members are destroyed in reverse
    // order, so the file system outlives its user.
    PosixFileSystem files;
    DbaseLibrary library{files};
};

TEST_F(CompatTest, Xbase64CarsRecordsAndMemos) {
    const int cars = openTable("xb/CARS");
    int notes = 0;
    // The name has no extension and differs in case from the one given for the table; the open
    // must succeed all the same.
    ASSERT_EQ(library.OpenMemo(kData + "xb/cars", notes), 0);
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(cars, count, fields), 0);
    EXPECT_EQ(count, 250);
    EXPECT_EQ(fields, 5);
    std::string types;
    for (int f = 1; f <= fields; ++f) {
        std::string letter;
        ASSERT_EQ(library.FieldInfo(cars, f, letter), 0);
        types += letter;
    }
    EXPECT_EQ(types, "CCDNM");

    struct Expected {
        int record;
        std::string make, model, built, price, notes;
    };
    const Expected expected[] = {
        {1, "Lada        ", "LAD-001   ", "19730604", "  -208.1",
         "Car 1 made by Lada.\r\nSecond paragraph for LAD-001."},
        {5, "Honda       ", "HON-005   ", "19850216", "  2959.5", "(none)"},
        {17, "Honda       ", "HON-017   ", "        ", "  2462.3",
         "Car 17 made by Honda.\r\nSecond paragraph for HON-017."},
        {250, "Mazda       ", "MAZ-250   ", "19700323", "  1975.0", "(none)"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.record);
        EXPECT_EQ(field(cars, e.record, 1), e.make);
        EXPECT_EQ(field(cars, e.record, 2), e.model);
        EXPECT_EQ(field(cars, e.record, 3), e.built);
        EXPECT_EQ(field(cars, e.record, 4), e.price);
        EXPECT_EQ(memo(cars, notes, e.record, 5), e.notes);
    }
    // Records divisible by 3 and not by 5 carry one long line.
    const std::string longNote = memo(cars, notes, 3, 5);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(longNote.rfind("Long note 3: lorem lorem", 0), 0u) << longNote;
    EXPECT_EQ(longNote.find('\r'), std::string::npos);
    for (int k = 1; k <= 250; ++k) {
        const std::string text = memo(cars, notes, k, 5);
        // Multiples of 5 are tested first because they win over multiples of 3: record 15 has no
        // memo, record 9 has the long line.
        if (k % 5 == 0) {
            EXPECT_EQ(text, "(none)") << k;
        } else if (k % 3 == 0) {
            EXPECT_EQ(text.rfind("Long note " + std::to_string(k) + ":", 0), 0u) << k;
        } else {
            EXPECT_EQ(text.rfind("Car " + std::to_string(k) + " made by ", 0), 0u) << k;
        }
    }
}

TEST_F(CompatTest, Xbase64CarsIndexesGiveTheFullOrderOfTheirField) {
    const int cars = openTable("xb/CARS.DBF");
    // keyLength is the length of the key as text: the field's width for character and date keys, a
    // fixed constant for numeric ones.
    struct Case {
        const char* file;
        int field;
        bool numeric;
        std::vector<int> firstFive;
        int last;
        int keyLength;
    };
    const Case cases[] = {
        {"xb/CARS_MK.NDX", 1, false, {11, 23, 35, 47, 59}, 240, 12},
        {"xb/CARS_PR.NDX", 4, true, {221, 120, 19, 240, 139}, 101, kNumericKeyTextLength},
        {"xb/CARS_DT.NDX", 3, false, {17, 34, 51, 68, 85}, 43, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex(kData + c.file, index, keyLength), 0);
        EXPECT_EQ(keyLength, c.keyLength);
        std::vector<std::string> keys;
        const std::vector<int> order = indexOrder(index, &keys);
        // Fatal, since the next lines take the first five entries and the last one.
        ASSERT_EQ(order.size(), 250u);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5), c.firstFive);
        EXPECT_EQ(order.back(), c.last);

        // The whole order is the field's order, ties by record number.
        std::vector<std::pair<std::string, int>> sorted;
        for (int k = 1; k <= 250; ++k) sorted.push_back({field(cars, k, c.field), k});
        // Records were added in ascending number, so a stable sort leaves equal keys in that
        // order. Prices need comparing as numbers: as text "  -208.1" sorts before "  -990.1",
        // though it is the greater. Dates sort correctly as text, blank ones first.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            return c.numeric ? numericValue(a.first) < numericValue(b.first) : a.first < b.first;
        });
        std::vector<int> expected;
        for (const auto& entry : sorted) expected.push_back(entry.second);
        EXPECT_EQ(order, expected);

        // Each key returned, sought again, finds an entry of the same key.
        for (size_t i = 0; i < keys.size(); i += 7) {
            // A copy, because IndexMove overwrites the key with the one it finds.
            std::string key = keys[i];
            double record = 0;
            ASSERT_EQ(library.IndexMove(index, key, 0, record), 0) << keys[i];
            EXPECT_EQ(key, keys[i]);
            // Compares field values and not record numbers: with duplicate keys the seek may land
            // on another entry than the one at i.
            EXPECT_EQ(field(cars, record, c.field), field(cars, order[i], c.field));
        }
    }
}

TEST_F(CompatTest, Xbase64PriceIndexSeeksTheFirstPriceAtOrAboveTheValue) {
    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(kData + "xb/CARS_PR", index, keyLength), 0);
    // The lowest price, so the seek must give the index's first entry, record 221.
    std::string key = "-990.1";
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
    EXPECT_EQ(record, 221);
    EXPECT_EQ(trimBlanks(key), "-990.1");
    key = "2959.5";
    ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
    EXPECT_EQ(record, 5);
    key = "2959.4";  // no such price: the first one above it
    ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
    EXPECT_EQ(record, 5);
    key = "99999";  // above every price
    // Status 122 is the answer when no key lies at or above the one sought.
    EXPECT_EQ(library.IndexMove(index, key, 0, record), 122);
}

TEST_F(CompatTest, Xbase64IndexWithEntriesCloserThanItsHeaderSays) {
    const int towns = openTable("xb2/towns");
    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(kData + "xb2/towns_nm", index, keyLength), 0);
    EXPECT_EQ(keyLength, 15);
    std::vector<std::string> keys;
    const std::vector<int> order = indexOrder(index, &keys);
    ASSERT_EQ(order.size(), 300u);
    for (int k = 1; k <= 300; ++k) {
        char town[16];
        // Four letters, five digits and six blanks make the 15-byte key, and the terminator fills
        // the 16-byte buffer. Record 151 gives 10 * 150, so "Town01500".
        std::snprintf(town, sizeof town, "Town%05d      ", 10 * (k - 1));
        EXPECT_EQ(order[k - 1], k);
        EXPECT_EQ(keys[k - 1], town);
        EXPECT_EQ(field(towns, k, 1), town);
        EXPECT_EQ(numericValue(field(towns, k, 2)), 37 * (k - 1));
    }
    // A shortened key: "Town01490" sorts below it and "Town01500" is the first above, hence record
    // 151.
    std::string key = "Town0150";
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
    EXPECT_EQ(record, 151);
}

TEST_F(CompatTest, PythonDbfBooks) {
    const int books = openTable("py/BOOKS");
    int memoHandle = 0;
    ASSERT_EQ(library.OpenMemo(kData + "py/BOOKS", memoHandle), 0);
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(books, count, fields), 0);
    EXPECT_EQ(count, 5);
    std::string types;
    for (int f = 1; f <= fields; ++f) {
        std::string letter;
        ASSERT_EQ(library.FieldInfo(books, f, letter), 0);
        types += letter;
    }
    EXPECT_EQ(types, "CCDNLM");
    const char* titles[] = {"Moby Dick", "Emma", "Ulysses", "Dracula", "Walden"};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(trimBlanks(field(books, k, 1)), titles[k - 1]);
    EXPECT_EQ(field(books, 1, 3), "18511018");
    EXPECT_EQ(field(books, 5, 3), "        ");
    EXPECT_EQ(field(books, 1, 4), "  635");
    EXPECT_EQ(field(books, 2, 5), "T");
    EXPECT_EQ(memo(books, memoHandle, 1, 6), "A whale of a tale.\r\nCall me Ishmael.");
    // This record has a memo, but an empty one, so the text is replaced by "" and is not "(none)".
    EXPECT_EQ(memo(books, memoHandle, 3, 6), "");
    // Bytes above 0x7F must come through unconverted.
    EXPECT_EQ(memo(books, memoHandle, 4, 6), "Caf\x82 in Transylvania \xc4 letters and diaries.");
    const std::string walden = memo(books, memoHandle, 5, 6);
    // Longer than 512 bytes, so the text has to be read on past a single block of that size; the
    // 0x1A end mark must not be part of it.
    EXPECT_GT(walden.size(), 512u);
    EXPECT_EQ(walden.rfind("Life in the woods. ", 0), 0u);
    EXPECT_EQ(walden.find('\x1a'), std::string::npos);
}

TEST_F(CompatTest, PerlXbaseNotesFoundDespiteLowerCaseNames) {
    const int notes = openTable("pl/NOTES");
    int memoHandle = 0;
    ASSERT_EQ(library.OpenMemo(kData + "pl/NOTES", memoHandle), 0);
    EXPECT_EQ(trimBlanks(field(notes, 1, 1)), "Shopping");
    EXPECT_EQ(field(notes, 1, 2), "20261222");
    EXPECT_EQ(memo(notes, memoHandle, 1, 3), "Milk\r\nBread\r\nEggs");
    EXPECT_EQ(field(notes, 2, 2), "19991231");
    EXPECT_EQ(trimBlanks(field(notes, 3, 1)), "Empty");
    // No memo at all here, unlike the empty memo in the third record of BOOKS.
    EXPECT_EQ(memo(notes, memoHandle, 3, 3), "(none)");
}

TEST_F(CompatTest, ShapelibPlainTable) {
    const int plain = openTable("shp/PLAIN");
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(plain, count, fields), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(field(plain, 1, 1), "Oslo                ");
    // Numbers are right-aligned in their field, while character fields are filled with blanks on
    // the right.
    EXPECT_EQ(field(plain, 2, 2), "   291000");
    // The writer was handed the characters \xf8, not the byte.
    EXPECT_EQ(field(plain, 3, 1), "Troms\\xf8           ");
}

}  // namespace
}  // namespace tarnwell
