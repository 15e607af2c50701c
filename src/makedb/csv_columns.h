// The columns of a CSV file and the field each becomes: stated by a typed
// header (NAME:TYPE[:WIDTH[:DECIMALS]]), or guessed from the data under a
// header of plain column names, or set by --field.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/value_encoding.h"
#include "makedb/value_forms.h"

namespace tarnwell {

// The field name a column name gives: upper-cased, every run of characters
// other than letters, digits and "_" one "_" (none at either end), an "F"
// in front of a leading digit, cut to 10; "FIELDn" (n the column's number
// from 1) when nothing is left.
std::string fieldNameOf(std::string_view columnName, size_t column);

// The plain decimal form of a number written with an exponent ("1.5e3"
// gives "1500", "-2E-2" "-0.02"), or the text as it is when it is no such
// number.
std::string withoutExponent(const std::string& text);

class CsvColumns {
public:
    // Reads the header line: its cells, the separator of the file (a
    // semicolon makes "12,5" a decimal number), the value options, and the
    // --field settings ("NAME:TYPE[:WIDTH[:DECIMALS]]", NAME a column's name
    // as written or its field name, either in any case). When every cell is
    // written NAME:TYPE..., they state every field as they must (a C or N
    // field with its width); otherwise each typed cell is taken as it is
    // (its width may be left out) and each other cell names a column whose
    // type is guessed from the data. False with "line L, column C: ..." or
    // "--field ...: ..." in `error`.
    bool readHeader(const std::vector<std::string>& cells, int line, char separator,
                    const ValueOptions& options, const std::vector<std::string>& fieldSettings,
                    std::string& error);

    // True when a field's type or width is still to be found from the data:
    // every row must then go through look() before decide().
    bool needsData() const;
    // Looks at one row of the data (a row with too many or too few values
    // counts for the columns it has).
    void look(const std::vector<std::string>& values);
    void look(std::span<const std::string_view> values);
    // Settles each field from what look() saw: D when every value is a
    // date the writer reads under the date order, or every value is a date
    // of one form (DD.MM.YYYY; DD/MM/YYYY or MM/DD/YYYY, told apart by a
    // part above 12, under the default order; a column where both read
    // stays C); N when every value is a plain decimal number of at most 19
    // places (width and decimals from the values; a leading 0 before another
    // digit, or an exponent, keeps a column C), or every value is one
    // written with the thousands marks that go with the file's decimal mark
    // (1.234,50 in a semicolon file, else 1,234.50); L when every value is a
    // logical (T, F, Y, N, true, false), M when a value is longer than 254
    // characters or holds a line break, else C as wide as the longest value
    // (1 for a column with no value at all). Empty values count for none.
    void decide();
    // After decide(): one sentence for each column whose field needed more
    // than the plain forms (a date form, thousands marks), and for each one
    // left C whose dates read in two orders, with the --dates that decides.
    const std::vector<std::string>& notes() const { return notes_; }

    const std::vector<FieldSpec>& fields() const { return fields_; }
    // Puts a row's values in the form the writer reads. Under a header that
    // is not all typed, as spreadsheets and other programs write them, a row
    // with fewer values than columns gets empty ones for the rest, and empty
    // values past the last column are dropped. In N fields a decimal comma in
    // a semicolon file becomes a point; a guessed field's thousands marks,
    // and those of a number in a field made N by --field, are dropped, and
    // for the latter a number with an exponent is written out plainly. A
    // date guessed in one of its forms becomes YYYYMMDD.
    void prepare(std::vector<std::string>& values) const;
    // As above for views: a value changed is kept in `made`. Safe to call
    // from several threads at once.
    void prepare(std::vector<std::string_view>& values, std::deque<std::string>& made) const;
    // The fields that came from the data or from column names, as a header
    // that states them: "VERSION:N:4:1,CODENAME:C:8"; empty when the header
    // stated every field.
    std::string chosenFields() const;

private:
    // What look() has seen of one column.
    struct Seen {
        bool anyValue = false;
        bool allDates = true;  // under the date order
        bool anyYearSlashed = false;
        bool allDayDotted = true;
        bool allDayFirst = true;
        bool allMonthFirst = true;
        bool allNumbers = true;
        bool allGrouped = true;  // numbers with thousands marks where they need them
        bool anyMarked = false;
        bool allLogicals = true;
        bool needsMemo = false;
        size_t longest = 0;  // code page 437 characters
        int whole = 1;       // places before the point, a minus sign included
        int decimals = 0;
        int groupedWhole = 1;  // the same, read with thousands marks
        int groupedDecimals = 0;
    };
    void lookAt(size_t column, std::string_view value);
    void lookAtForms(Seen& seen, const std::string& value) const;
    // The type a guessed column gets from what look() saw, with its note.
    char typeOf(size_t column, std::string& note);
    // A value of N field `column` in the form the writer reads.
    std::string preparedNumber(size_t column, std::string value) const;

    std::vector<FieldSpec> fields_;
    std::vector<bool> guessType_;   // the type comes from the data
    std::vector<bool> guessWidth_;  // the width (and decimals) too
    std::vector<bool> exponents_;   // N set by --field: exponents written out
    std::vector<bool> named_;       // the field's name comes from a plain column name
    std::vector<bool> thousands_;   // a guessed N field written with thousands marks
    std::vector<int> dateForm_;     // a guessed D field's DateForm + 1; 0: as the writer reads
    std::vector<Seen> seen_;
    std::vector<std::string> notes_;
    bool decimalComma_ = false;
    bool convertsValues_ = false;  // prepare() changes values, not only the row's length
    NumberMarks marks_;
    bool padRows_ = false;
    ValueOptions options_;
};

}  // namespace tarnwell
