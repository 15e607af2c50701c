// A database found damaged while the door reads it: cut short (by another
// program while open, or before), or an index whose blocks are not what a
// sound index holds. The dBASE operations report it as a status (114, or 120
// from an index walk; see dbase_status.h); to the door it is no answer (no
// record that did not match, no key that is not there, no memo left empty,
// no blank record) but a damaged database: the visit ends through the error
// trap, which logs it in ERRORS.DOR, and the report for the sysop names the
// file and what was wrong.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Return `status`, or raise run-time error 101 (DamagedDatabase) naming the
// file when it says the file was cut.
int tableStatus(Door& door, int status, double recordNumber);
int memoStatus(Door& door, int status, std::string_view fieldText);
// The same for an index, also when a walk found it damaged (120): the
// report gives what the index reader found.
int indexStatus(Door& door, int status, int indexHandle);

// Raise run-time error 101 for any failure of reading a record the door is
// to show: a record the table counts and the file no longer holds (114)
// names the table, one the table does not count at all (113: the index led
// to it) names the index `indexHandle` (the chosen search's).
void shownRecordStatus(Door& door, int status, double recordNumber, int indexHandle);

}  // namespace tarnwell
