// The sysop's function keys: whether they are served, which handler runs,
// and the local keys queued for the caller's input.
#pragma once

#include <deque>
#include <string>

namespace tarnwell {

struct SysopKeyState {
    bool enabled = false;
    std::deque<std::string> localKeys;  // keys of the local keyboard not yet taken
    bool forceOffRunning = false;
    bool snoopRunning = false;
    bool chatRunning = false;
};

}  // namespace tarnwell
