// A database cut short while the door reads it. The dBASE operations report
// it as a status (114, see dbase_status.h); to the door it is no answer (no
// record that did not match, no key that is not there, no memo left empty)
// but a damaged database: the visit ends through the error trap, which logs
// it in ERRORS.DOR.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Return `status`, or raise run-time error 101 (DamagedDatabase) naming the
// file when it says the file was cut.
int tableStatus(Door& door, int status, double recordNumber);
int memoStatus(Door& door, int status, std::string_view fieldText);
int indexStatus(Door& door, int status, int indexHandle);

}  // namespace tarnwell
