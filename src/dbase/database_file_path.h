// Database file names as sysops write them in DOS-era definition files.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// The path a database file name stands for: blanks are dropped, letters
// upper-cased, `defaultExtension` (such as ".DBF") is added when the last
// component of the name has no ".", then resolveDosName finds the file
// ignoring case.
std::string databaseFilePath(std::string_view name, std::string_view defaultExtension);

}  // namespace tarnwell
