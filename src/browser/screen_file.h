// Screen files: items of row, column and text that the menu and each search
// draw on the caller's screen.
#pragma once

#include <string>

#include "door/door.h"
#include "doorfiles/screen_items.h"

namespace tarnwell {

// Makes `name` the current file, reads all its items (at least one; an empty
// or cut-short file is a file error for the trap) and prints each item's text
// at its row and column, in file order.
void showScreenFile(Door& door, const std::string& name);

// The column that centres a text of `length` characters on `centre`:
// centre - length / 2, a half going to the even number.
int centredColumn(int centre, size_t length);

}  // namespace tarnwell
