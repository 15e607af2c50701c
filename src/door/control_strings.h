// The fixed control texts of the door's output.
#pragma once

#include <string>

namespace tarnwell {

struct ControlStrings {
    std::string cr = "\r";
    std::string lf = "\n";
    std::string formFeed = "\f";
    std::string localErase = "\x1d \x1d";
    std::string remoteErase = "\b \b";
    std::string ansiNormal = "\x1b[00;37;40m";
    std::string ansiReset = "\x1b[0m";
    std::string blankLine = std::string(79, ' ');
};

}  // namespace tarnwell
