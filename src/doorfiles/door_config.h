// The door's configuration: the 13 items of TARNWELL.DEF.
#pragma once

#include <string>

namespace tarnwell {

// The 13 items of TARNWELL.DEF, in the order of the file.
struct DoorConfig {
    std::string sysopFirstName;
    std::string sysopLastName;
    std::string dropFilePath;
    std::string portSetting;
    std::string bbsName;
    std::string definitionFile;
    std::string titleScreenFile;
    int topicCount = 0;
    std::string menuScreenFile;
    std::string layoutFile;
    std::string idleMinutes;  // as typed: it is part of the idle log-off message
    double timeLimitMinutes = 0;
    int minimumSecurity = 0;
};

}  // namespace tarnwell
