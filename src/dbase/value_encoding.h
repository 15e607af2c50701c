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

// How written dates are read: YYYY-MM-DD and YYYYMMDD always; also
// MM/DD/YYYY (Us) or DD.MM.YYYY and DD/MM/YYYY (Eu).
enum class DateOrder { Iso, Us, Eu };

struct ValueOptions {
    // Characters code page 437 lacks get their nearest form instead of
    // refusing the value.
    bool transliterate = false;
    DateOrder dates = DateOrder::Iso;
};

// Reads a date written YYYY-MM-DD or YYYYMMDD (the stored form). False when
// it is neither or not a day of the calendar.
bool parseDate(std::string_view text, int& year, int& month, int& day);

// The stored bytes of `value` for `field` (exactly the field's width) in
// `out`, and for a memo field its text (CR LF line ends) in `memo`. False
// with `problem` ("\"x\" is not a number", ...) when the value does not fit.
bool encodeValue(const FieldSpec& field, std::string_view value, const ValueOptions& options,
                 std::string& out, std::string& memo, std::string& problem);

}  // namespace tarnwell
