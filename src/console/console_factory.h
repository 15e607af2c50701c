// The choice of console for this run.
#pragma once

#include <memory>

#include "console/console.h"

namespace tarnwell {

// A curses console when standard input and output are both a terminal that
// curses can drive; a headless one otherwise. When the caller is on standard
// input and output, their terminal is the caller's: the console is then
// drawn on /dev/tty when that is a terminal other than theirs, else headless.
std::unique_ptr<Console> makeConsole(bool callerOnStandardIo = false);

}  // namespace tarnwell
