// The caller's name: split into first and last name, and capitalised.
#pragma once

#include <string>

#include "door/door.h"

namespace tarnwell {

// Splits door.session.caller.userName at its first blank: firstName is the text
// before it; lastName runs from after it up to the first two consecutive
// blanks (the padding of a fixed-width field, or the blanks the text readers
// append), or to the end. "JOHN Q PUBLIC" gives JOHN and Q PUBLIC; "JOHN
// SMITH" padded with blanks gives JOHN and SMITH; "JOHN   SMITH" gives JOHN
// and an empty last name. A name without any blank (a one-word alias) is the
// first name whole, with an empty last name. Never fails; start-up runs it in
// error scope 1005.
void splitName(Door& door);

// Capitalises a name in place, walking it with an inside-a-word flag (false
// at the start): outside a word a-z becomes upper case, inside one A-Z
// becomes lower case. Every character starts or continues a word; a word ends
// after a character whose code is below 65, from 91 to 95, or above 123.
// So o'brien becomes O'Brien, SMITH-JONES Smith-Jones and MCDONALD Mcdonald,
// while the grave accent (96) and the left brace (123) do not end a word.
void capitaliseName(std::string& name);

}  // namespace tarnwell
