// tarnwell-makedb --door: the door's files put into its folder, which may
// hold those of an earlier run. TARNWELL.SUM there (door_record.h) records
// what the last run wrote, so that a file the sysop has not changed since
// follows the table and the options of this run, while one the sysop did
// change is kept as it is and named, with the lines that would make it
// match.
#pragma once

#include <ostream>
#include <string>

#include "makedb/door_files.h"

namespace tarnwell {

// Writes the door's files (makeDoorFiles) into table.folder: a file the
// folder lacks (a name there in any case counts as the file) is written; one
// the record says the sysop has not changed since is written afresh when
// this run's differs; one the sysop changed, or any file when the folder has
// no record (a door made before there was one), is kept, named, with the
// lines that would make it match; a file the record names that this run no
// longer makes (the screen and layout of a search that is gone) is removed
// when unchanged since. Then TARNWELL.SUM is written, and the summary goes to
// `out`: the files by what became of them, how a kept TARNWELL.DEF or
// definition file differs from the table, the fields left out of the
// layouts, what tarnwell-check finds in the folder (its problems and
// warnings, and its verdict), and when it is ready the command that tries
// it (`doorCommand`, the door program as this run can start it). False with
// a message on `err` when a file cannot be written.
bool writeDoorFiles(const DoorTable& table, const std::string& doorCommand, std::ostream& out,
                    std::ostream& err);

// A word of a shell command as the shell reads it back: as it is when it
// holds only letters, digits and -_./+,:@%=, else in single quotes.
std::string shellWord(const std::string& word);

}  // namespace tarnwell
