// The caller's answer being typed, and what waits to be read.
#pragma once

#include <string>

namespace tarnwell {

struct InputState {
    std::string inputLine;
    std::string typeAhead;
    double idleDeadline = 0;  // on the session clock
};

}  // namespace tarnwell
