// The DOOR32.SYS tarnwell-serve writes for each connection, as a board
// writes it for a door: eleven lines ended by LF.
#pragma once

#include <string>

#include "serve/serve_options.h"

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

// What tarnwell-serve writes for the caller `name` (UTF-8) on `node`:
// itself as the board, the caller on handle 0 (its standard input), the
// security level and minutes of `options`.
Door32Caller servedCaller(const ServeOptions& options, const std::string& name, int node);

// The file's text. Line 5, the user record number, is 0: the caller has no
// record anywhere. The name is written so that the door reads it as its
// code page 437 form (boardTextToCp437: a character the code page lacks in
// its nearest form or as "?"): in code page 437, except where those bytes
// would be read back as something else (valid UTF-8 holding a byte above
// 7Fh, as "ßäé" is: E1h 84h 82h, U+1102): then in the UTF-8 form of those
// same code page 437 letters, which the door turns back into them.
std::string door32Text(const Door32Caller& caller);

}  // namespace tarnwell
