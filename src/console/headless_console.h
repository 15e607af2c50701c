// The console when no terminal shows the sysop's screen: the screen model is
// kept in memory (tests and logs read it) and no key ever arrives.
#pragma once

#include "console/console.h"
#include "system/stop_signals.h"

namespace tarnwell {

class HeadlessConsole : public Console {
public:
    std::string readKey() override { return {}; }
    bool stopRequested() override { return stopSignalled(); }
    bool interruptRequested() override { return interruptSignalled(); }
};

}  // namespace tarnwell
