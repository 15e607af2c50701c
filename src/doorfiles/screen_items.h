// Screen files: items of row, column and text that the menu and each search
// draw on the caller's screen.
#pragma once

#include <string>
#include <vector>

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

}  // namespace tarnwell
