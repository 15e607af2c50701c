// Opening the database for a visit: the access check, the definition file,
// the table, its memo file and one index per topic.
#pragma once

#include <string>

#include "door/door.h"
#include "door/screens.h"

namespace tarnwell {

// The set-up of the visit; hands over to the title screen, or ends the visit
// through returnToBoard when the caller may not enter or a file fails to open.
Screen openDatabase(Door& door);

// The memo file beside a table: the name up to and including its first "."
// followed by "DBT"; empty when the name holds no ".".
std::string memoFileName(const std::string& tableName);

// The type code of a dBASE field type letter: C 1, N 2, D 3, L 4, M 5. Any
// other letter is run-time error 39.
int typeCodeOf(const std::string& typeLetter);

}  // namespace tarnwell
