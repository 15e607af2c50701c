// The stored form of one value: a sysop's text (UTF-8) turned into the bytes
// of a dBASE III field, checked against the field's type and width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

struct FieldSpec {
    std::string name;  // 1 to 10 letters, digits or "_", starting with a letter
    char type = 'C';   // C, N, D, L or M
    int width = 0;     // C 1-254, N 1-19; D, L and M take their fixed widths (8, 1, 10)
    int decimals = 0;  // N only
};

// Checks `field` (and fills in the fixed widths). Returns false with a
// message in `error` when it cannot be a dBASE III field.
bool checkFieldSpec(FieldSpec& field, std::string& error);

// How written dates are read: YYYY-MM-DD, YYYY/MM/DD and YYYYMMDD always;
// also MM/DD/YYYY (Us) or DD.MM.YYYY and DD/MM/YYYY (Eu).
enum class DateOrder { Iso, Us, Eu };

// The forms a date is written in: the year first (YYYY-MM-DD, YYYY/MM/DD,
// YYYYMMDD), the day first with points (DD.MM.YYYY) or slashes
// (DD/MM/YYYY), the month first with slashes (MM/DD/YYYY). In all but
// YYYY-MM-DD and YYYYMMDD a day or month may have one digit (2012/1/5).
enum class DateForm { YearFirst, DayFirstDotted, DayFirstSlashed, MonthFirstSlashed };

struct ValueOptions {
    // Characters code page 437 lacks get their nearest form (the C library's
    // transliteration: curly quotes become straight ones, a dash "--", "ø"
    // "o") instead of refusing the value. A character with no near form
    // either (a Chinese one, say) is refused all the same.
    bool transliterate = false;
    DateOrder dates = DateOrder::Iso;
};

// Reads a date written YYYY-MM-DD or YYYYMMDD (the stored form). False when
// it is neither or not a day of the calendar.
bool parseDate(std::string_view text, int& year, int& month, int& day);

// Reads a date written in `form`. False when it is not, or not a day of the
// calendar.
bool parseDateAs(std::string_view text, DateForm form, int& year, int& month, int& day);

// Reads a date in any form `order` allows: the year first always, and
// MM/DD/YYYY (Us) or DD.MM.YYYY and DD/MM/YYYY (Eu); a day or month may have
// one digit (1/2/1985). False when it is none of them or not a day of the
// calendar.
bool parseWrittenDate(std::string_view text, DateOrder order, int& year, int& month, int& day);

// The stored bytes of `value` for `field` (exactly the field's width) in
// `out`, and for a memo field its text (CR LF line ends) in `memo`. False
// with `problem` ("\"x\" is not a number", ...) when the value does not fit.
// With options.transliterate, `replaced` (when given) grows by the number of
// characters that got their nearest form; it is left alone when the value
// is refused.
bool encodeValue(const FieldSpec& field, std::string_view value, const ValueOptions& options,
                 std::string& out, std::string& memo, std::string& problem,
                 uint64_t* replaced = nullptr);

// As encodeValue, but the stored bytes are appended to `out` (a record being
// built); nothing is appended when the value is refused.
bool appendEncodedValue(const FieldSpec& field, std::string_view value,
                        const ValueOptions& options, std::string& out, std::string& memo,
                        std::string& problem, uint64_t* replaced = nullptr);

}  // namespace tarnwell
