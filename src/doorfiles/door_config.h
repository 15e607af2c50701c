// The door's configuration: the 13 items of TARNWELL.DEF.
//
// The floor of the door's own files, read without the door: the
// configuration and its reader, the switches and the command line, the
// table of the menu's searches, the field types, and the readers of the
// definition, screen, layout and title files, shared by the door and the
// tools. It may use common only.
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

    bool operator==(const DoorConfig&) const = default;
};

}  // namespace tarnwell
