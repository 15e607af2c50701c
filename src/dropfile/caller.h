// The caller, as the drop file gives them and start-up completes them.
#pragma once

#include <string>

namespace tarnwell {

struct Caller {
    std::string userName;  // as the drop file holds it
    // userName split at its first blank and capitalised by start-up.
    std::string firstName;
    std::string lastName;
    std::string securityLevel;  // decimal text; empty when the drop file gives none
    int graphicsMode = 0;       // 2 = ANSI colour
    int localDisplay = 0;  // -1 the sysop's screen shows the session, 0 it does not
    std::string connectSpeed;
    std::string nodeNumber = " 1";
    // The minutes the board still gives the caller, from a DOOR32.SYS or
    // DOOR.SYS; 0 when the drop file says none (the other kinds never do).
    double boardMinutesLeft = 0;

    bool operator==(const Caller&) const = default;
};

}  // namespace tarnwell
