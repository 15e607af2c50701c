// The title, screen and layout files, judged by what fits a caller's screen
// and by the database they show.
#pragma once

#include "check/check_context.h"

namespace tarnwell {

// The title screen file of item 7. Needs context.config.
Findings checkTitle(const CheckContext& context);

// The searches the door offers, and for each its screen and layout file;
// the menu's entries against the searches they name, the layouts' fields
// against the table of context.database (judged as far as it was read).
// Needs context.config with readable topics.
Findings checkSearches(const CheckContext& context);

}  // namespace tarnwell
