// The choice of console for this run.
#pragma once

#include <memory>

#include "platform/console.h"

namespace tarnwell {

// A curses console when standard input and output are both a terminal that
// curses can drive; a headless one otherwise.
std::unique_ptr<Console> makeConsole();

}  // namespace tarnwell
