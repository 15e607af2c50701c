// Opening the database for a visit: the access check, the definition file,
// the table, its memo file and one index per topic.
//
// The browser floor: the screens of the database session (set-up, title,
// search menu, keyword search, browsing, result list, record view). The
// readers of the sysop's screen, layout, title and definition files are the
// floor below's (doorfiles/), shared with tarnwell-check. It may use the
// errors floor and those below it; screens hand over by returning the next
// Screen.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen.h"
#include "doorfiles/definition_file.h"
#include "doorfiles/field_type.h"

namespace tarnwell {

// The set-up of the visit; hands over to the title screen, or ends the visit
// through returnToBoard when the caller may not enter or a file fails to open.
// The table, memo file and indexes opened are of one build when their build
// stamps (format.h) say so: files opened while a new build was being renamed
// into place are opened again after a short pause.
Screen openDatabase(Door& door);

}  // namespace tarnwell
