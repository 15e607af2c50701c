// Database file names as sysops write them in DOS-era definition files.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// The DOS name a database file name stands for: blanks are dropped, letters
// upper-cased, and `defaultExtension` (such as ".DBF") is added when the last
// component of the name has no ".". Finding the file (backslashes, case) is
// the file system's business.
std::string databaseFileName(std::string_view name, std::string_view defaultExtension);

}  // namespace tarnwell
