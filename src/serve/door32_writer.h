// The DOOR32.SYS tarnwell-serve writes for each connection, as a board
// writes it for a door: eleven lines ended by LF.
#pragma once

#include <string>

namespace tarnwell {

struct Door32Caller {
    int handle = 0;        // line 2: the caller's descriptor (comm type 2 on line 1)
    int speed = 38400;     // line 3
    std::string board;     // line 4: the program and its version
    std::string name;      // lines 6 and 7: the caller's name (UTF-8), also as the alias
    int security = 0;      // line 8
    int minutes = 0;       // line 9: minutes left
    bool ansi = true;      // line 10: 1 ANSI, 0 plain text
    int node = 1;          // line 11
};

// The file's text. Line 5, the user record number, is 0: the caller has no
// record anywhere. The name is written in code page 437, a character the
// code page lacks in its nearest form or as "?", as the door reads a UTF-8
// name (boardTextToCp437).
std::string door32Text(const Door32Caller& caller);

}  // namespace tarnwell
