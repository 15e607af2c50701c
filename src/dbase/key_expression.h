// What an index's key expression says about its keys, for the two forms the
// door and its tools know: a field's name alone ("NAME"), whose keys are the
// field as stored, and UPPER( a field ) ("UPPER(NAME)"), dBASE III's way of
// making a search blind to case, whose keys are the field upper-cased (the
// letters a to z; dBASE's UPPER() changes no other byte). Any other
// expression is computed: its keys cannot be told from one field.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

struct KeyExpression {
    // The field named, upper-cased: the whole expression when it is not
    // UPPER( ) (callers compare it with the table's field names).
    std::string field;
    // UPPER( field ): a key is sought upper-cased, so it is found in any case.
    bool upperCased = false;
};

// Reads an expression as stored in an index header. Case and blanks around
// the name, the parentheses and the whole do not count ("upper( name )" is
// UPPER(NAME)); inside the parentheses must stand a field name: a letter,
// then letters, digits and "_".
KeyExpression readKeyExpression(std::string_view expression);

// The expression of an index on `field` upper-cased: "UPPER(NAME)".
std::string upperCasedKeyExpression(std::string_view field);

}  // namespace tarnwell
