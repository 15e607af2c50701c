// The look at the set-up before a caller is greeted: whether the door can
// serve at all. A broken set-up then closes the door to every caller at once
// (one line, "the door is closed"), with the cause and the path for the
// sysop, instead of asking a name first and failing after.
#pragma once

#include <optional>
#include <string>

#include "serve/serve_options.h"

namespace tarnwell {

// One check of the set-up: nothing when it is fine, else the cause for the
// sysop as a sentence that names the path ("the door directory /srv/door
// cannot be entered: Permission denied"). A check may also mend what it can
// (make a folder that is missing) before it judges.
using PreflightCheck = std::optional<std::string> (*)(const ServeOptions& options);

// Runs the checks in their order and gives the first fault, nothing when
// the door can serve: the state folder and its node folder are there (made
// when missing) and only this user's to write (prepareStateFolders), the
// door directory can be entered and holds a readable TARNWELL.DEF (in any
// case of its letters, as the door finds it), and the door program is a
// file that may be run. A new check is one more function in the list in
// preflight.cpp.
std::optional<std::string> preflightFault(const ServeOptions& options);

// The door program tarnwell-serve runs: --door, else tarnwell beside itself.
std::string doorProgram(const ServeOptions& options);

}  // namespace tarnwell
