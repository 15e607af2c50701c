// The screen and layout files of one search, named after the menu's.
#pragma once

#include <string>

namespace tarnwell {

// `baseName` with `answer` inserted after at most 7 characters of the part
// before its first ".": MENU.SCR and 3 give MENU3.SCR.
std::string searchFileName(const std::string& baseName, const std::string& answer);

}  // namespace tarnwell
