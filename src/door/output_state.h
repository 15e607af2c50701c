// Where and in which colours the next print goes.
#pragma once

#include <string>

namespace tarnwell {

struct OutputState {
    int printRow = 0;
    int printColumn = 0;
    std::string lastOutput;
    int foreground = 0;
    int background = 0;
    bool blink = false;
};

}  // namespace tarnwell
