// The command line of tarnwell-makedb.
//
// tarnwell-makedb's own code: the command and the CSV reader. It may use the
// dBASE floor (the writer, the reader of other programs' tables), platform
// and common.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarnwell {

// Runs tarnwell-makedb with `arguments` (without the program name):
//   [--index FIELD[=FILE.NDX]]... [--dates=iso|us|eu] [--strict]
//   [--codepage=NAME] INPUT.CSV|INPUT.DBF OUTPUT.DBF
// Messages go to `out` and `err`. When `err` is std::cerr on a terminal, a
// line of rows read and rows per second is kept up to date there, rewritten
// in place, once the run has taken a second. Returns the exit code: 0 done,
// 1 the data was refused (nothing written), 2 a wrong command line.
int runMakeDb(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tarnwell
