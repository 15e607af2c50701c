// Keys of the sysop's terminal as the door's keyboard delivers them. Pure
// tables, kept apart from the curses console so that tests can read them.
#pragma once

#include <string>

namespace tarnwell {

// The key for a curses function-key code (KEY_F(1), KEY_UP, KEY_BACKSPACE,
// ...): a 0 byte and the PC scan code for the extended keys, one byte for
// the few that are plain keys on a PC (Backspace 8, Enter 13), or the empty
// text for a key the door has no use for.
std::string keyForCursesCode(int cursesCode);

// The key for a character typed on the terminal (a Unicode code point, as
// curses decoded it from UTF-8): its code page 437 byte, with Enter as 13,
// Backspace (and Delete, 127) as 8. The empty text when code page 437 has no
// such character.
std::string keyForTypedCharacter(char32_t character);

}  // namespace tarnwell
