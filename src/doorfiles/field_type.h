// The kinds of field the door tells apart, in one place: the dBASE types by
// the codes the definition file writes for them, and the keyword field.
#pragma once

namespace tarnwell {

// The fields whose kinds the door keeps: the first 75 groups of a
// definition file.
constexpr int kMaxFields = 75;

// A definition file may write any number as a field group's code: the
// number is kept as it stands (FieldType{n}), and only these are acted on.
enum class FieldType : int {
    None = 0,
    Character = 1,
    Numeric = 2,
    Date = 3,
    Logical = 4,
    Memo = 5,
    Keyword = 101,  // the field the keyword search reads
};

}  // namespace tarnwell
