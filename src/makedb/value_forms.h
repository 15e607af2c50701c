// How spreadsheets write values in a CSV file: the number and date forms
// the guess of a column's field tells apart, and the stored forms they are
// turned into.
#pragma once

#include <string>
#include <string_view>

#include "dbase/value_encoding.h"

namespace tarnwell {

// A plain decimal number: an optional sign, digits, and a point (or, with
// `decimalComma`, a comma) with digits after it; unless `leadingZeros`, no
// leading 0 before another digit. `whole` is the places before the point as
// stored (a minus sign counted, leading zeros not), `decimals` those after it.
bool readPlainNumber(std::string_view text, bool decimalComma, bool leadingZeros, int& whole,
                     int& decimals);

// The marks a number is written with: the decimal mark, and the thousands
// mark that goes with it (1.234,50 or 1,234.50).
struct NumberMarks {
    char decimal = '.';
    char thousands = ',';
};

// A number written with thousands marks as a spreadsheet shows it: an
// optional sign, the whole part in groups of three digits divided by
// marks.thousands (the first group of one to three, and no 0 first in it
// before a mark), then marks.decimal and digits, or nothing. `marked` says
// whether a thousands mark stands in it. A number without one is read too
// when its whole part has at most three digits: a column that marks
// thousands marks them wherever it has them. `whole` and `decimals` as
// readPlainNumber gives them.
bool readGroupedNumber(std::string_view text, NumberMarks marks, bool& marked, int& whole,
                       int& decimals);

// `text` without the thousands marks of a number readGroupedNumber reads
// (its decimal mark stays as it is); `text` as it is otherwise.
std::string withoutThousandsMarks(std::string_view text, NumberMarks marks);

// How a written date is read: in a form, or as one the writer reads under
// the run's date order; and in which forms it reads at all.
struct DateForms {
    bool underOrder = false;   // parseWrittenDate reads it (no plain YYYYMMDD)
    bool yearSlashed = false;  // YYYY/MM/DD
    bool dayDotted = false;    // DD.MM.YYYY
    bool dayFirst = false;     // A/B/YYYY read as DD/MM/YYYY
    bool monthFirst = false;   // A/B/YYYY read as MM/DD/YYYY
};
DateForms dateFormsOf(std::string_view text, DateOrder order);

// The stored form YYYYMMDD of a date written in `form`; empty when it is not.
std::string storedDateOf(std::string_view text, DateForm form);

}  // namespace tarnwell
