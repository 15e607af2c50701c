// The definition file, the table it names, its memo file and its indexes.
#pragma once

#include "check/check_context.h"

namespace tarnwell {

// Reads the definition file and opens the table it names, into
// context.database once the table is open; judges the table's fields, its
// length, each topic's index (against every record too) and the indexes
// beside it that no topic names. Needs context.config with readable topics.
Findings checkDatabase(CheckContext& context);

}  // namespace tarnwell
