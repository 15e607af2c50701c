// The stored form of a sysop's values: every field type's bytes and every
// refusal's words.
#include "dbase/value_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell {
namespace {

// Checks how typed values become the fixed-width bytes of a record field, and with which words a
// value is refused. One table sends character, number, date and logical values through encodeValue
// and again through appendEncodedValue, which must agree on every row. Two more tests cover
// control bytes in character values and the line ends of memos, and the last calls parseDate
// directly. The specs come from field(), where a spec that checkFieldSpec rejects fails the test
// but is still returned.
FieldSpec field(char type, int width = 0, int decimals = 0) {
    FieldSpec described{"F", type, width, decimals};
    std::string error;
    EXPECT_TRUE(checkFieldSpec(described, error)) << error;
    return described;
}

// Text is padded on the right and numbers on the left. A number is first brought to the field's
// decimals: "1.5" in N:6:2 becomes "1.50", then "  1.50". Room is measured on that form, so
// "1000.5" is refused there, as 1000.50 needs 7 places. Surplus decimals may go only if they are
// zeros: "-1.2500" passes, "1.255" does not.
TEST(EncodeValue, EachTypeStoresItsFormOrSaysWhyNot) {
    const struct {
        FieldSpec field;
        // Typed as UTF-8, while the width counts code page characters: J, C3h B6h, r, g is five
        // bytes here but four in the record, so it fits C:4 and not C:3.
        std::string value;
        // Decides how a date with the year last is read and which forms a refusal lists.
        // "2/7/1985" is 7 February under Us; "2/17/1985" is refused under Eu, as there is no month
        // 17.
        DateOrder dates;
        std::string stored;   // empty: refused
        std::string problem;  // when refused
    } cases[] = {
        {field('C', 5), "Ann", DateOrder::Iso, "Ann  ", ""},
        {field('C', 5), "", DateOrder::Iso, "     ", ""},
        {field('C', 3), "Ann", DateOrder::Iso, "Ann", ""},
        {field('C', 8), "Ann\x7F Lee", DateOrder::Iso, "Ann\x7F Lee", ""},
        {field('C', 5), "  Ann", DateOrder::Iso, "  Ann", ""},
        {field('C', 3), "Anna", DateOrder::Iso, "",
         "the text is 4 characters long, the field holds 3"},
        {field('C', 4), "J\xC3\xB6rg", DateOrder::Iso, "J\x94rg", ""},
        {field('C', 3), "J\xC3\xB6rg", DateOrder::Iso, "",
         "the text is 4 characters long, the field holds 3"},
        {field('C', 5), "a\x1F", DateOrder::Iso, "", "a control character or line break in a character field"},
        {field('C', 5), "a\x7F", DateOrder::Iso, "a\x7F   ", ""},
        {field('N', 5), "42", DateOrder::Iso, "   42", ""},
        {field('N', 5), " 0042 ", DateOrder::Iso, "   42", ""},
        {field('N', 5), "+7", DateOrder::Iso, "    7", ""},
        {field('N', 5), "-7", DateOrder::Iso, "   -7", ""},
        {field('N', 5), "-0", DateOrder::Iso, "   -0", ""},
        {field('N', 5), "000", DateOrder::Iso, "    0", ""},
        {field('N', 5), "   ", DateOrder::Iso, "     ", ""},
        {field('N', 6, 2), "1.5", DateOrder::Iso, "  1.50", ""},
        {field('N', 6, 2), ".5", DateOrder::Iso, "  0.50", ""},
        {field('N', 6, 2), "3.", DateOrder::Iso, "  3.00", ""},
        {field('N', 6, 2), "-1.2500", DateOrder::Iso, " -1.25", ""},
        {field('N', 6, 2), "999.99", DateOrder::Iso, "999.99", ""},
        {field('N', 6, 2), "1.255", DateOrder::Iso, "", "\"1.255\" has more than 2 decimals"},
        {field('N', 6, 1), "1.25", DateOrder::Iso, "", "\"1.25\" has more than 1 decimals"},
        {field('N', 6, 2), "1000.5", DateOrder::Iso, "",
         "\"1000.5\" does not fit N:6:2: 6 places including the point and 2 decimals"},
        {field('N', 5, 1), "1234.5", DateOrder::Iso, "",
         "\"1234.5\" does not fit N:5:1: 5 places including the point and 1 decimal"},
        {field('N', 3), "1234", DateOrder::Iso, "", "\"1234\" does not fit N:3: 3 places"},
        {field('N', 1), "-1", DateOrder::Iso, "",
         "\"-1\" does not fit N:1: 1 place including the minus sign"},
        {field('N', 5), " 12a ", DateOrder::Iso, "", "\"12a\" is not a number"},
        {field('N', 5), "1 2", DateOrder::Iso, "", "\"1 2\" is not a number"},
        {field('N', 5), "-", DateOrder::Iso, "", "\"-\" is not a number"},
        {field('N', 5), "+.", DateOrder::Iso, "", "\"+.\" is not a number"},
        {field('N', 5), "1.2.3", DateOrder::Iso, "", "\"1.2.3\" is not a number"},
        {field('N', 5), "1e3", DateOrder::Iso, "", "\"1e3\" is not a number"},
        {field('N', 5), "--1", DateOrder::Iso, "", "\"--1\" is not a number"},
        {field('D'), "1985-02-17", DateOrder::Iso, "19850217", ""},
        {field('D'), " 19850217 ", DateOrder::Iso, "19850217", ""},
        {field('D'), "2000-02-29", DateOrder::Iso, "20000229", ""},
        {field('D'), "0001-01-01", DateOrder::Iso, "00010101", ""},
        {field('D'), "9999-12-31", DateOrder::Iso, "99991231", ""},
        {field('D'), "", DateOrder::Iso, "        ", ""},
        {field('D'), "1900-02-29", DateOrder::Iso, "",
         "\"1900-02-29\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        {field('D'), "0000-01-01", DateOrder::Iso, "",
         "\"0000-01-01\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        {field('D'), "1985-13-01", DateOrder::Iso, "",
         "\"1985-13-01\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        {field('D'), "1985-2-17", DateOrder::Iso, "",
         "\"1985-2-17\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        // The year first with slashes is read in every order.
        {field('D'), "1985/02/17", DateOrder::Iso, "19850217", ""},
        {field('D'), "1985/2/7", DateOrder::Us, "19850207", ""},
        {field('D'), "1985/02/30", DateOrder::Eu, "",
         "\"1985/02/30\" is not a date (YYYY-MM-DD, YYYYMMDD, DD.MM.YYYY or DD/MM/YYYY)"},
        {field('D'), "1985/02-17", DateOrder::Iso, "",
         "\"1985/02-17\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        {field('D'), "1985021a", DateOrder::Iso, "",
         "\"1985021a\" is not a date (YYYY-MM-DD or YYYYMMDD)"},
        {field('D'), "2/7/1985", DateOrder::Us, "19850207", ""},
        {field('D'), "12/31/1999", DateOrder::Us, "19991231", ""},
        {field('D'), "31/12/1999", DateOrder::Us, "",
         "\"31/12/1999\" is not a date (YYYY-MM-DD, YYYYMMDD or MM/DD/YYYY)"},
        {field('D'), "17.2.1985", DateOrder::Eu, "19850217", ""},
        {field('D'), "31/12/0999", DateOrder::Eu, "09991231", ""},
        {field('D'), "2/17/1985", DateOrder::Eu, "",
         "\"2/17/1985\" is not a date (YYYY-MM-DD, YYYYMMDD, DD.MM.YYYY or DD/MM/YYYY)"},
        {field('L'), "y", DateOrder::Iso, "Y", ""},
        {field('L'), " True ", DateOrder::Iso, "T", ""},
        {field('L'), "no", DateOrder::Iso, "F", ""},
        {field('L'), "", DateOrder::Iso, " ", ""},
        {field('L'), "maybe", DateOrder::Iso, "",
         "\"maybe\" is not a logical value (T, F, Y, N, ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.field.type) + " " + std::to_string(c.field.width) + " \"" +
                     c.value + "\"");
        ValueOptions options;
        options.dates = c.dates;
        // The old text shows that encodeValue replaces what it is given, while appendEncodedValue
        // below must keep what the record already holds.
        std::string stored = "old", memo, problem;
        const bool ok = encodeValue(c.field, c.value, options, stored, memo, problem);
        EXPECT_EQ(ok, !c.stored.empty());
        if (ok) {
            EXPECT_EQ(stored, c.stored);
        } else {
            EXPECT_EQ(problem, c.problem);
        }
        // Appended to a record, the same bytes; nothing when refused.
        std::string record = "*";
        EXPECT_EQ(appendEncodedValue(c.field, c.value, options, record, memo, problem), ok);
        EXPECT_EQ(record, "*" + (ok ? c.stored : std::string()));
    }
}

TEST(EncodeValue, AControlByteAnywhereInACharacterValueIsRefusedAndCodePageBytesAreNot) {
    // Wider than the longest value below, 20 characters or 22 bytes as typed, so length cannot be
    // the reason for a refusal.
    const FieldSpec wide = field('C', 40);
    for (size_t size = 1; size <= 20; ++size) {
        // Sizes 1 to 20 with each place in them make 210 pairs, so a check that took several bytes
        // at once would meet the bad byte at each offset and in a short rest at the end.
        for (size_t at = 0; at < size; ++at) {
            SCOPED_TRACE(::testing::Message() << "size " << size << ", at " << at);
            for (const char control : {'\x01', '\x09', '\x0A', '\x0D', '\x1A', '\x1F'}) {
                std::string text(size, 'a');
                text[at] = control;
                std::string stored, memo, problem;
                EXPECT_FALSE(encodeValue(wide, text, {}, stored, memo, problem));
                EXPECT_EQ(problem, "a control character or line break in a character field");
            }
            // Blanks, the highest ASCII bytes and code page bytes from 80h on
            // (here from é, 82h, and the shade, B0h) are text.
            for (const std::string& letter : {std::string(" "), std::string("\x7F"),
                                              std::string("\xC3\xA9"), std::string("\xE2\x96\x91")}) {
                std::string text(size - 1, '!');
                text.insert(at, letter);
                std::string stored, memo, problem;
                // Where char is signed, bytes from 80h on are negative, and a plain comparison
                // with 20h would refuse them as control bytes.
                EXPECT_TRUE(encodeValue(wide, text, {}, stored, memo, problem)) << problem;
            }
        }
    }
}

// A line feed alone gains a carriage return, a CR LF pair is not doubled, and a carriage return
// alone stays. The text comes back in memo, apart from the field's own bytes.
TEST(EncodeValue, AMemoGetsCrLfLineEndsAndCannotHold1Ah) {
    const FieldSpec memoField = field('M');
    const struct {
        std::string value;
        // The mark cannot be an empty string, since an empty memo is accepted.
        std::string memo;  // "!" for refused
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\rb\n", "a\rb\r\n"},
        {"end\n", "end\r\n"},
        {"caf\xC3\xA9\n", "caf\x82\r\n"},
        {"a\x1A", "!"},
        {"\xE2\x86\x92", "!"},  // the arrow is 1Ah in code page 437
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        std::string stored, memo = "old", problem;
        const bool ok = encodeValue(memoField, c.value, {}, stored, memo, problem);
        ASSERT_EQ(ok, c.memo != "!");
        if (ok) {
            EXPECT_EQ(memo, c.memo);
            // Ten blanks whatever the text: a dBASE memo field holds a block number, and
            // encodeValue is given none to write.
            EXPECT_EQ(stored, std::string(10, ' '));
        } else {
            // The arrow is typed as E2h 86h 92h, with no 1Ah among them, so the check has to look
            // at the bytes after conversion to the code page.
            EXPECT_EQ(problem, "the byte 1Ah ends a memo and cannot stand in one");
        }
    }
}

TEST(ParseDate, ReadsTheStoredFormsOnly) {
    int year = 0, month = 0, day = 0;
    EXPECT_TRUE(parseDate("19850217", year, month, day));
    // Packs the parts into one number to compare at once: 1985 * 10000 + 2 * 100 + 17 = 19850217.
    EXPECT_EQ(year * 10000 + month * 100 + day, 19850217);
    EXPECT_TRUE(parseDate("2024-12-31", year, month, day));
    EXPECT_EQ(year * 10000 + month * 100 + day, 20241231);
    // Wrong lengths, misplaced dashes, signs, leading blanks, and days the month lacks.
    // encodeValue accepts an empty date and drops blanks around one; parseDate does neither.
    for (const char* text : {"", "1985-02-1", "1985021", "198502170", "1985-0217", "19850-217",
                             "1985-02-30", "2023-02-29", "  850217", "1985+02-17", "-1985021"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(text, year, month, day));
    }
}

}  // namespace
}  // namespace tarnwell
