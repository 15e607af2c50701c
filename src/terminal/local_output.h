// The sysop's local screen as the session writes to it.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Whether the caller's session is mirrored on the local screen: always in a
// local session, otherwise while the sysop watches (localDisplay -1).
bool mirrorsLocally(const Door& door);

// The local screen alone: text at the cursor, and text with a line end.
void localWrite(Door& door, std::string_view text);
void localLine(Door& door, std::string_view text);

}  // namespace tarnwell
