// The command line of tarnwell-makedb.
//
// tarnwell-makedb's own code: the command, the CSV reader and its guess of
// fields, and the files of a door (--door). It may use the checker (which
// judges a door it made) and what the checker uses: the dBASE floor (the
// writer, the reader of other programs' tables), the readers of the door's
// files (doorfiles/), dropfile, files, line and common.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarnwell {

// Runs tarnwell-makedb with `arguments` (without the program name):
//   [--index FIELD[=FILE.NDX]]... [--door DIR [--keywords FIELD]]
//   [--field NAME:TYPE[:W[:D]]]... [--separator=C] [--dates=iso|us|eu]
//   [--comments] [--strict] [--unmappable=C] [--encoding=NAME | --codepage=NAME]
//   INPUT.CSV|INPUT.DBF OUTPUT.DBF
// Messages go to `out` and `err`; `programName` is the program as it was
// started (argv[0]), which names the door's command in the summary of
// --door. When `err` is std::cerr on a terminal, a line of rows read and
// rows per second is kept up to date there, rewritten in place, once the run
// has taken a second. Returns the exit code: 0 done
// (with --door: the database and the door's files written, whatever the
// check of the folder found, which the summary shows), 1 the data was
// refused (nothing written, and no folder left that the run made), 2 a wrong
// command line.
int runMakeDb(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              const std::string& programName = "tarnwell-makedb");

}  // namespace tarnwell
