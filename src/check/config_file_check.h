// TARNWELL.DEF, read by the door's own reader and judged item by item.
#pragma once

#include "check/check_context.h"

namespace tarnwell {

// Reads TARNWELL.DEF into context.config when its 13 items are there (the
// file's other checks stop when they are not), and judges its items: the
// port, the number of topics, the idle minutes, the time limit, the lowest
// security level, a 14th item and quotes that run past their line.
Findings checkConfigFile(CheckContext& context);

}  // namespace tarnwell
