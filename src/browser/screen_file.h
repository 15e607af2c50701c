// Screen files: items of row, column and text that the menu and each search
// draw on the caller's screen.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace tarnwell {

// One item of a screen file, and the line where it starts.
struct ScreenItem {
    int row = 0;
    int column = 0;
    std::string text;
    size_t line = 0;
};

// The items of a screen file's text, at least one. Throws RunTimeError 62
// for an empty text or one cut short inside an item.
std::vector<ScreenItem> readScreenItems(std::string content);

// Makes `name` the current file, reads all its items (at least one; an empty
// or cut-short file is a file error for the trap) and prints each item's text
// at its row and column, in file order.
void showScreenFile(Door& door, const std::string& name);

// The column that centres a text of `length` characters on `centre`:
// centre - length / 2, a half going to the even number.
int centredColumn(int centre, size_t length);

}  // namespace tarnwell
