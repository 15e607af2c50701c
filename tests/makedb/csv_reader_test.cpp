// The CSV reader's scan for the end of a value: values of every length
// around the scan's blocks, each kind of end, rows across the reader's
// blocks of text, and values that live on in them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "makedb/csv_database.h"

namespace tarnwell {
namespace {

TEST(CsvReader, ValuesOfEveryLengthEndAtTheirSeparatorOrLineEnd) {
    for (const char separator : {',', ';', '\t'}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(1, separator)));
        std::string csv;
        std::vector<std::vector<std::string>> rows;
        std::vector<int> lines;
        int line = 1;
        const char* ends[] = {"\n", "\r\n", "\r"};
        // Enough rows to cross the 64 KB buffer several times.
        for (int row = 0; csv.size() < 300000; ++row) {
            const size_t length = size_t(row % 41);
            std::vector<std::string> values = {
                std::string(length, 'a'),
                std::string(length / 2, 'b') + (row % 3 == 0 ? "\xC3\xA9" : "") +
                    std::string(length % 17, 'c'),
                "",
                std::string(40 - length, 'd'),
            };
            // Every fifth row quotes its second value, with a separator, a
            // doubled quote and a line break inside.
            const bool quoted = row % 5 == 0;
            if (quoted) values[1] += std::string(1, separator) + "\"\n" + std::string(length, 'e');
            for (size_t k = 0; k < values.size(); ++k) {
                if (k > 0) csv += separator;
                if (k == 1 && quoted) {
                    std::string text;
                    for (const char c : values[k]) {
                        text += c;
                        if (c == '"') text += '"';
                    }
                    csv += "\"" + text + "\"";
                } else {
                    csv += values[k];
                }
            }
            csv += ends[row % 3];
            rows.push_back(values);
            lines.push_back(line);
            line += quoted ? 2 : 1;
        }
        // Blocks of the usual size, and small ones that rows cross.
        for (const size_t blockBytes : {CsvReader::kBlockBytes, size_t(4096), size_t(97)}) {
            SCOPED_TRACE(blockBytes);
            std::istringstream in(csv);
            CsvReader reader(in, separator, blockBytes);
            std::vector<std::string> values;
            int at = 0;
            std::string error;
            for (size_t row = 0; row < rows.size(); ++row) {
                SCOPED_TRACE(row);
                ASSERT_EQ(reader.read(values, at, error), CsvReader::Read::Row) << error;
                ASSERT_EQ(values, rows[row]);
                ASSERT_EQ(at, lines[row]);
            }
            EXPECT_EQ(reader.read(values, at, error), CsvReader::Read::End);
            EXPECT_EQ(error, "");
        }
    }
}

// The values of a row are views into the block it was read in, unquoted in
// place: they stay as they were while the block is held, however many rows
// and blocks come after, also for rows that a block's end cut and moved.
TEST(CsvReader, ViewsOfARowLastAsLongAsItsBlockIsHeld) {
    std::string csv;
    std::vector<std::vector<std::string>> expected;
    for (int row = 0; row < 2000; ++row) {
        const std::string name = "name" + std::to_string(row);
        const std::string note = std::string(size_t(row % 50), 'x') + "\"" + std::to_string(row) +
                                 "\"" + (row % 7 == 0 ? "\r\n." : "");
        std::string quoted;
        for (const char c : note) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        csv += name + ",\"" + quoted + "\"," + std::to_string(row * 3) + "\n";
        expected.push_back({name, note, std::to_string(row * 3)});
    }
    TextInMemory text(csv);
    CsvReader reader(text, ',', 300);
    std::vector<std::shared_ptr<const void>> held;
    std::vector<std::vector<std::string_view>> rows;
    std::vector<std::string_view> values;
    int line = 0;
    std::string error;
    while (reader.read(values, line, error) == CsvReader::Read::Row) {
        rows.push_back(values);
        if (held.empty() || held.back() != reader.block()) held.push_back(reader.block());
    }
    EXPECT_EQ(error, "");
    EXPECT_GT(held.size(), 100u);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(std::vector<std::string>(rows[row].begin(), rows[row].end()), expected[row]);
    }
}

// Comment lines are skipped whole, whatever quotes they hold and however
// long they are, each line end counted once; before the first row always
// (the last one kept), among the rows only when asked.
TEST(CsvReader, CommentLinesAreSkippedWhole) {
    const std::string longComment = "#" + std::string(100000, 'c') + "\"";
    const std::string csv = "# a \"quote, never closed\r\n" + longComment + "\r#last\tline\n" +
                            "\n" + "a\tb\r\n# among \"rows\r\n\"#x\"\ty\n#end";
    for (const auto comments : {CsvReader::Comments::Leading, CsvReader::Comments::Everywhere}) {
        const bool everywhere = comments == CsvReader::Comments::Everywhere;
        SCOPED_TRACE(everywhere ? "everywhere" : "leading");
        std::istringstream in(csv);
        CsvReader reader(in, '\t');
        reader.skipComments(comments);
        std::vector<std::string> values;
        int line = 0;
        std::string error;
        ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row) << error;
        EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(line, 5);
        EXPECT_EQ(reader.commentLines(), 3u);
        EXPECT_EQ(reader.lastLeadingComment(), "last\tline");
        EXPECT_EQ(reader.lastLeadingCommentLine(), 3);
        if (!everywhere) {
            ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row) << error;
            EXPECT_EQ(values, (std::vector<std::string>{"# among \"rows"}));
            continue;
        }
        ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row) << error;
        EXPECT_EQ(values, (std::vector<std::string>{"#x", "y"}));  // quoted: no comment
        EXPECT_EQ(line, 7);
        EXPECT_EQ(reader.read(values, line, error), CsvReader::Read::End);
        EXPECT_EQ(reader.commentLines(), 5u);
        EXPECT_EQ(reader.lastLeadingComment(), "last\tline");
    }
    // Without comments a "#" line is a row.
    std::istringstream in("#a,b\n1,2\n");
    CsvReader reader(in);
    std::vector<std::string> values;
    int line = 0;
    std::string error;
    ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row);
    EXPECT_EQ(values, (std::vector<std::string>{"#a", "b"}));
    // The separator is found on the first line after the comments.
    std::istringstream probe("# a, b, c, d\r\n#\n\nx\ty\tz\n");
    EXPECT_EQ(readFirstLine(probe, 1u << 20, true), "x\ty\tz");
    std::istringstream plain("# a, b, c, d\nx\ty\n");
    EXPECT_EQ(readFirstLine(plain), "# a, b, c, d");
}

// dBASE III allows 128 fields: a row of 128 values is a row, one of 129 is
// refused at the bound, and the row after it is read again as a row.
TEST(CsvReader, ARowHoldsAtMost128Values) {
    const auto row = [](int values) {
        std::string text = "v1";
        for (int k = 2; k <= values; ++k) text += ",v" + std::to_string(k);
        return text + "\n";
    };
    std::istringstream in(row(128) + row(129) + row(2));
    CsvReader reader(in);
    std::vector<std::string> values;
    int line = 0;
    std::string error;
    ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row) << error;
    EXPECT_EQ(values.size(), 128u);
    EXPECT_EQ(values.back(), "v128");
    EXPECT_EQ(reader.read(values, line, error), CsvReader::Read::Fault);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(error, "more than 128 values (a dBASE III table has at most 128 fields)");
    ASSERT_EQ(reader.read(values, line, error), CsvReader::Read::Row) << error;
    EXPECT_EQ(values, (std::vector<std::string>{"v1", "v2"}));
}

}  // namespace
}  // namespace tarnwell
