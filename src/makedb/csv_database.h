// A database described by a CSV file, as sysops export it from a spreadsheet.
#pragma once

#include <string>
#include <string_view>

#include "dbase/dbase_writer.h"

namespace tarnwell {

// Reads `csv` (UTF-8, comma-separated, fields in double quotes may hold
// commas, quotes doubled and line breaks) into the fields and rows of `plan`.
// The first line names the fields, each NAME:TYPE[:WIDTH[:DECIMALS]], for
// example NAME:C:25, BORN:D, SCORE:N:6:1, NOTES:M, FLAG:L. Blank lines are
// skipped. Returns false with "line L, column C: ..." in `error` for a header
// that is not a valid field list or a quote left open; the values themselves
// are checked by writeDatabase.
bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error);

}  // namespace tarnwell
