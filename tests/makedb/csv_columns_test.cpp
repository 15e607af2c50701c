// The fields of a CSV whose header names its columns without types, guessed
// from the data; field names made from column names; the separator found
// on the first line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase_writer.h"
#include "makedb/csv_columns.h"
#include "makedb/csv_database.h"

namespace tarnwell {
namespace {

// The fields as a typed header states them: "NAME:C:8,N:N:4:1,BORN:D".
std::string header(const std::vector<FieldSpec>& fields) {
    std::string text;
    for (const FieldSpec& field : fields) {
        if (!text.empty()) text += ',';
        text += field.name + ":" + std::string(1, field.type);
        if (field.type == 'C' || field.type == 'N') text += ":" + std::to_string(field.width);
        if (field.type == 'N' && field.decimals > 0) text += ":" + std::to_string(field.decimals);
    }
    return text;
}

TEST(CsvColumns, EachTypeIsGuessedFromEveryValueOfItsColumn) {
    struct Case {
        std::string csv;
        std::string fields;  // as a typed header
        DateOrder dates = DateOrder::Iso;
    };
    const Case cases[] = {
        // A number needs every value a plain decimal; one word makes text.
        {"version,name\n1.1,Buzz\n10,Bookworm\n", "VERSION:N:4:1,NAME:C:8"},
        {"n\n1\n2\nthree\n", "N:C:5"},
        {"t\n-12.5\n+3\n.25\n", "T:N:6:2"},
        {"t\n0\n0.5\n-0.75\n", "T:N:5:2"},
        {"big\n1234567890123456789\n", "BIG:N:19"},
        {"big\n12345678901234567890\n", "BIG:C:20"},
        {"big\n123456789012345678.5\n", "BIG:C:20"},
        // A leading zero before a digit, an exponent or YYYYMMDD: text or a number.
        {"zip\n02134\n10001\n", "ZIP:C:5"},
        {"code\n007\n", "CODE:C:3"},
        {"x\n1e5\n2\n", "X:C:3"},
        {"day\n20240131\n", "DAY:N:8"},
        // An empty column, and empty values among others, count for nothing.
        {"a,b\n1,\n2,\n", "A:N:1,B:C:1"},
        {"d,x\n2024-01-31,1\n,2\n  ,3\n", "D:D,X:N:1"},
        // Dates: ISO always, the other forms with their order.
        {"d\n2024-02-29\n1999-12-31\n", "D:D"},
        {"d\n2023-02-29\n", "D:C:10"},
        {"d\n16/02/1985\n02/16/1985\n", "D:C:10"},
        {"d\n02/16/1985\n1/2/2000\n", "D:D", DateOrder::Us},
        {"d\n16/02/1985\n", "D:C:10", DateOrder::Us},
        {"d\n16.02.1985\n16/02/1985\n2000-01-01\n", "D:D", DateOrder::Eu},
        // Logicals, any case; yes and no are text.
        {"ok\nT\nfalse\nY\nn\nTRUE\n", "OK:L"},
        {"ok\nyes\nno\n", "OK:C:3"},
        // Text as wide as its longest value in code page 437; longer, or
        // across lines, a memo.
        {"name\nZo\xC3\xAB\nAl \n", "NAME:C:3"},
        {"note\n" + std::string(254, 'x') + "\n", "NOTE:C:254"},
        {"note\n" + std::string(255, 'x') + "\n", "NOTE:M"},
        {"note\n\"two\nlines\"\n", "NOTE:M"},
        // A header may mix typed and plain columns; a typed one may leave
        // its width to the data.
        {"NAME:C:20,age\nAnn,30\n", "NAME:C:20,AGE:N:2"},
        {"NAME:C,age,SCORE:N:5:1\nAnnabel,30,1\n", "NAME:C:7,AGE:N:2,SCORE:N:5:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        DatabaseSpec plan;
        plan.options.dates = c.dates;
        std::string error;
        ASSERT_TRUE(readCsvDatabase(c.csv, plan, error)) << error;
        EXPECT_EQ(header(plan.fields), c.fields);
        std::vector<DatabaseFile> files;
        EXPECT_TRUE(makeDatabaseFiles(plan, files, error)) << error;
    }
}

TEST(CsvColumns, FieldNamesComeFromColumnNames) {
    struct Case {
        std::string column;
        std::string name;
    };
    const Case cases[] = {
        {"version", "VERSION"},
        {"eol-lts", "EOL_LTS"},
        {"  First   Name ", "FIRST_NAME"},
        {"Very Long Column Name", "VERY_LONG"},
        {"2nd place", "F2ND_PLACE"},
        {"__x__", "X"},
        {"", "FIELD3"},
        {"\xC3\x84\xC3\x96", "FIELD3"},
        {"Caf\xC3\xA9 au lait", "CAF_AU_LAI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(fieldNameOf(c.column, 3), c.name);
    }
    // Names are made unique, also against typed fields.
    DatabaseSpec plan;
    std::string error;
    ASSERT_TRUE(readCsvDatabase("First Name,first-name,FIRST_NAM2:C:4,name,Name\na,b,c,d,e\n",
                                plan, error))
        << error;
    EXPECT_EQ(header(plan.fields),
              "FIRST_NAME:C:1,FIRST_NAM3:C:1,FIRST_NAM2:C:4,NAME:C:1,NAME2:C:1");
}

TEST(CsvColumns, TheSeparatorIsTheMostFrequentOutsideQuotes) {
    struct Case {
        std::string firstLine;
        char separator;
    };
    const Case cases[] = {
        {"a,b,c", ','},
        {"a;b;c", ';'},
        {"a\tb\tc", '\t'},
        {"a,b;c", ','},            // a tie goes to comma
        {"a;b\tc", ';'},           // then to semicolon
        {"name", ','},             // none at all
        {"\"a;b;c\",d", ','},      // separators in quotes do not count
        {"a;\"b,c,d\";e", ';'},
        {"a,b;c;d", ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        EXPECT_EQ(guessSeparator(c.firstLine), c.separator);
    }
    // In a semicolon file a decimal comma is a number, stored with a point.
    DatabaseSpec plan;
    std::string error;
    ASSERT_TRUE(readCsvDatabase("price;name\n12,5;Ann\n3;Bob, Jr.\n", plan, error)) << error;
    EXPECT_EQ(header(plan.fields), "PRICE:N:4:1,NAME:C:8");
    ASSERT_EQ(plan.rows.size(), 2u);
    EXPECT_EQ(plan.rows[0], (std::vector<std::string>{"12.5", "Ann"}));
    EXPECT_EQ(plan.rows[1], (std::vector<std::string>{"3", "Bob, Jr."}));
    // A tab file, and a comma file whose commas are no decimal commas.
    ASSERT_TRUE(readCsvDatabase("a\tb\n1\tx y\n", plan, error)) << error;
    EXPECT_EQ(header(plan.fields), "A:N:1,B:C:3");
    ASSERT_TRUE(readCsvDatabase("a,b\n\"12,5\",1\n", plan, error)) << error;
    EXPECT_EQ(header(plan.fields), "A:C:4,B:N:1");
}

TEST(CsvColumns, NumbersWithAnExponentAreWrittenOutPlainly) {
    struct Case {
        std::string written;
        std::string plain;
    };
    const Case cases[] = {
        {"1.5e3", "1500"},   {"-2E-2", "-0.02"}, {"+12.50e1", "125"}, {"7e0", "7"},
        {"0.001e3", "1"},    {"1e-3", "0.001"},  {"12", "12"},        {"1e", "1e"},
        {"e5", "e5"},        {"1e999", "1e999"}, {"abc", "abc"},      {"1.5e+2", "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(withoutExponent(c.written), c.plain);
    }
}

TEST(CsvColumns, AFieldSettingNamesItsColumnAndLeavesTheWidthToTheData) {
    struct Case {
        std::vector<std::string> settings;
        std::string fields;  // empty: refused with `error`
        std::string error;
    };
    const std::string csv = "Zip Code,ratio,name\n02134,1.5e3,Ann\n10001,2E-1,Bo\n";
    const Case cases[] = {
        {{}, "ZIP_CODE:C:5,RATIO:C:5,NAME:C:3", ""},
        {{"zip code:N"}, "ZIP_CODE:N:5,RATIO:C:5,NAME:C:3", ""},
        {{"ZIP_CODE:N:9"}, "ZIP_CODE:N:9,RATIO:C:5,NAME:C:3", ""},
        {{"ratio:N"}, "ZIP_CODE:C:5,RATIO:N:6:1,NAME:C:3", ""},
        {{"name:C:30", "ratio:M"}, "ZIP_CODE:C:5,RATIO:M,NAME:C:30", ""},
        {{"city:C:5"}, "", "--field city:C:5: no column is named city"},
        {{"name"}, "", "--field name: write it NAME:TYPE[:WIDTH[:DECIMALS]]"},
        {{"name:Q"}, "", "--field name:Q: unknown type"},
        {{"name:C:300"}, "", "a character field is 1 to 254 wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? std::string("none") : c.settings[0]);
        CsvColumns columns;
        std::string error;
        const bool read = columns.readHeader({"Zip Code", "ratio", "name"}, 1, ',', ValueOptions{},
                                             c.settings, error);
        if (c.fields.empty()) {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        columns.look({"02134", "1.5e3", "Ann"});
        columns.look({"10001", "2E-1", "Bo"});
        columns.decide();
        EXPECT_EQ(header(columns.fields()), c.fields);
        std::vector<std::string> row{"02134", "1.5e3", "Ann"};
        columns.prepare(row);
        if (columns.fields()[1].type == 'N') {
            EXPECT_EQ(row[1], "1500");
        }
    }
    (void)csv;
}

// Dates and numbers as spreadsheets write them: each form that needed more
// than the plain ones is named in a note, and its values are stored as the
// form says; a column of dates that read in two orders stays text, and its
// note names the --dates that decides.
TEST(CsvColumns, DatesAndNumbersAsSpreadsheetsWriteThem) {
    struct Case {
        std::string csv;  // a header line of one column, then its values
        DateOrder dates;
        std::string fields;               // as a typed header
        std::vector<std::string> stored;  // each value as the table stores it
        std::string note;                 // empty: none
    };
    const Case cases[] = {
        // The year first with slashes is a date in every order.
        {"d\n2012/01/05\n2012/1/5\n",
         DateOrder::Iso,
         "D:D",
         {"20120105", "20120105"},
         "D is a date field: its dates are written YYYY/MM/DD"},
        {"d\n2012/12/31\n",
         DateOrder::Us,
         "D:D",
         {"20121231"},
         "D is a date field: its dates are written YYYY/MM/DD"},
        {"d\n2012/12/31\n1985-02-16\n",
         DateOrder::Eu,
         "D:D",
         {"20121231", "19850216"},
         "D is a date field: its dates are written YYYY/MM/DD"},
        {"d\n2012/13/01\n", DateOrder::Iso, "D:C:10", {"2012/13/01"}, ""},
        // The day first with points is no other order's form.
        {"d\n31.12.2024\n1.2.1999\n",
         DateOrder::Iso,
         "D:D",
         {"20241231", "19990201"},
         "D is a date field: its dates are written DD.MM.YYYY"},
        {"d\n31.12.2024\n",
         DateOrder::Us,
         "D:D",
         {"20241231"},
         "D is a date field: its dates are written DD.MM.YYYY"},
        {"d\n31.12.2024\n", DateOrder::Eu, "D:D", {"20241231"}, ""},
        {"d\n31.12.2024\n2024-12-31\n", DateOrder::Iso, "D:C:10", {"31.12.2024", "2024-12-31"}, ""},
        // Slashes: a part above 12 tells the day from the month.
        {"d\n13/01/2024\n01/02/2024\n",
         DateOrder::Iso,
         "D:D",
         {"20240113", "20240201"},
         "D is a date field: its dates are written DD/MM/YYYY (a first part above 12 tells)"},
        {"d\n01/13/2024\n1/2/2024\n",
         DateOrder::Iso,
         "D:D",
         {"20240113", "20240102"},
         "D is a date field: its dates are written MM/DD/YYYY (a second part above 12 tells)"},
        {"d\n13/01/2024\n01/13/2024\n", DateOrder::Iso, "D:C:10", {"13/01/2024", "01/13/2024"}, ""},
        {"d\n01/02/2024\n03/04/2024\n",
         DateOrder::Iso,
         "D:C:10",
         {"01/02/2024", "03/04/2024"},
         "D stays text: its dates read as DD/MM/YYYY and as MM/DD/YYYY alike; --dates=eu or "
         "--dates=us makes it a date field"},
        {"d\n01/02/2024\n03/04/2024\n", DateOrder::Eu, "D:D", {"20240201", "20240403"}, ""},
        {"d\n01/02/2024\n03/04/2024\n", DateOrder::Us, "D:D", {"20240102", "20240304"}, ""},
        // Thousands separators go with the file's decimal mark, in every
        // value that needs them.
        {"name;n\nA;1.234,50\nB;999,00\nC;-12.345.678,5\n",
         DateOrder::Iso,
         "NAME:C:1,N:N:12:2",
         {"A", "     1234.50", "B", "      999.00", "C", "-12345678.50"},
         "N is a number field: its numbers are written with thousands separators (1.234,50)"},
        {"name,n\nA,\"1,234.50\"\nB,7\n",
         DateOrder::Iso,
         "NAME:C:1,N:N:7:2",
         {"A", "1234.50", "B", "   7.00"},
         "N is a number field: its numbers are written with thousands separators (1,234.50)"},
        {"name\tn\nA\t1,234,567\n",
         DateOrder::Iso,
         "NAME:C:1,N:N:7",
         {"A", "1234567"},
         "N is a number field: its numbers are written with thousands separators (1,234.50)"},
        {"name;n\nA;1.500\nB;2.000\n",
         DateOrder::Iso,
         "NAME:C:1,N:N:4",
         {"A", "1500", "B", "2000"},
         "N is a number field: its numbers are written with thousands separators (1.234,50)"},
        // A point that groups nothing in a semicolon file is a decimal point,
        // as before; marks out of place or left out in one value keep text.
        {"name;n\nA;1.5\nB;2.25\n",
         DateOrder::Iso,
         "NAME:C:1,N:N:4:2",
         {"A", "1.50", "B", "2.25"},
         ""},
        {"name;n\nA;1.234,50\nB;12345,00\n",
         DateOrder::Iso,
         "NAME:C:1,N:C:8",
         {"A", "1.234,50", "B", "12345,00"},
         ""},
        {"name,n\nA,\"1,23.5\"\n", DateOrder::Iso, "NAME:C:1,N:C:6", {"A", "1,23.5"}, ""},
        {"name,n\nA,\"01,234\"\n", DateOrder::Iso, "NAME:C:1,N:C:6", {"A", "01,234"}, ""},
        {"name\tn\nA\t1.234,5\n", DateOrder::Iso, "NAME:C:1,N:C:7", {"A", "1.234,5"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        std::istringstream probe(c.csv);
        const char separator = guessSeparator(readFirstLine(probe));
        std::istringstream in(c.csv);
        CsvReader reader(in, separator);
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> values;
        int line = 0;
        std::string error;
        while (reader.next(values, line, error)) rows.push_back(values);
        ASSERT_FALSE(rows.empty()) << error;
        ValueOptions options;
        options.dates = c.dates;
        CsvColumns columns;
        ASSERT_TRUE(columns.readHeader(rows[0], 1, separator, options, {}, error)) << error;
        for (size_t r = 1; r < rows.size(); ++r) columns.look(rows[r]);
        columns.decide();
        EXPECT_EQ(header(columns.fields()), c.fields);
        EXPECT_EQ(columns.notes(),
                  c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
        std::vector<std::string> stored;
        for (size_t r = 1; r < rows.size(); ++r) {
            columns.prepare(rows[r]);
            for (size_t k = 0; k < rows[r].size(); ++k) {
                std::string bytes, memo, problem;
                EXPECT_TRUE(
                    encodeValue(columns.fields()[k], rows[r][k], options, bytes, memo, problem))
                    << problem;
                stored.push_back(bytes);
            }
        }
        EXPECT_EQ(stored, c.stored);
    }
}

// A value the guess takes for a date under the order is one the writer
// reads under it (digits alone, YYYYMMDD, the guess leaves to numbers).
TEST(CsvColumns, TheGuessReadsDatesAsTheWriterDoes) {
    const char* texts[] = {"2024-01-31", "2024-1-31",  "2024-02-30",  "2024/01/31",  "2024/1/3",
                           "2024/13/01", "31/01/2024", "01/31/2024",  "1/2/2024",    "13/13/2024",
                           "31.01.2024", "1.2.2024",   "31.13.2024",  "31.01/2024",  "20240131",
                           "2024.01.31", "24/01/31",   "-2024-01-01", "2024-01-31x", ""};
    for (const DateOrder order : {DateOrder::Iso, DateOrder::Us, DateOrder::Eu}) {
        for (const std::string text : texts) {
            SCOPED_TRACE(text + " in order " + std::to_string(int(order)));
            int year, month, day;
            const bool digits =
                !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            EXPECT_EQ(dateFormsOf(text, order).underOrder,
                      !digits && parseWrittenDate(text, order, year, month, day));
        }
    }
}

// --field NAME:N takes numbers with thousands separators, value by value.
TEST(CsvColumns, AFieldSetToNumbersTakesThousandsSeparators) {
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        const std::vector<std::string> values =
            separator == ';' ? std::vector<std::string>{"1.234,50", "12345", "7,5"}
                             : std::vector<std::string>{"1,234.50", "12345", "7.5"};
        for (const std::string setting : {"n:N", "n:N:9:2"}) {
            SCOPED_TRACE(setting);
            CsvColumns columns;
            std::string error;
            ASSERT_TRUE(columns.readHeader({"n"}, 1, separator, ValueOptions{}, {setting}, error))
                << error;
            for (const std::string& value : values) columns.look({value});
            columns.decide();
            EXPECT_EQ(header(columns.fields()), setting == "n:N" ? "N:N:8:2" : "N:N:9:2");
            std::vector<std::string> prepared;
            for (const std::string& value : values) {
                std::vector<std::string> row{value};
                columns.prepare(row);
                prepared.push_back(row[0]);
            }
            EXPECT_EQ(prepared, (std::vector<std::string>{"1234.50", "12345", "7.5"}));
        }
    }
}

// Under a header of plain names a short row gets empty values, as
// spreadsheets and other programs leave trailing empty columns out; a
// typed header keeps every row to its field count.
TEST(CsvColumns, ShortRowsUnderPlainNames) {
    DatabaseSpec plan;
    std::string error;
    ASSERT_TRUE(readCsvDatabase("a,b,c\n1,x\n2,y,z,,\n3\n", plan, error)) << error;
    EXPECT_EQ(header(plan.fields), "A:N:1,B:C:1,C:C:1");
    EXPECT_EQ(plan.rows, (std::vector<std::vector<std::string>>{
                             {"1", "x", ""}, {"2", "y", "z"}, {"3", "", ""}}));
    std::vector<DatabaseFile> files;
    EXPECT_TRUE(makeDatabaseFiles(plan, files, error)) << error;
    ASSERT_TRUE(readCsvDatabase("A:N:1,B:C:1,C:C:1\n1,x\n", plan, error)) << error;
    EXPECT_FALSE(makeDatabaseFiles(plan, files, error));
    EXPECT_NE(error.find("2 values for 3 fields"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarnwell
