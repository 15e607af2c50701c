// A first look at where the caller will be, for the console, which is
// chosen before the door reads its files and must keep off the caller's
// terminal from the first moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tarnwell {

struct CallerLinePeek {
    bool standardIo = false;  // the caller is on standard input and output
    int handle = -1;          // the handle of the caller's line, or -1
    // The drop file read for the handle, by the path start-up reads it by,
    // so that start-up need not read it again; no text when none was read.
    std::string dropFilePath;
    std::optional<std::string> dropFileText;
};

// Reads items 3 and 4 of TARNWELL.DEF (its text, or null when it could not
// be read) and the command tail as start-up
// will: with /H=n the caller is on handle n; else with the port STDIO on
// standard input and output; else (not COM0) a drop file (the one /D= or
// item 3 names) whose kind may name the caller's line (namesCallerLine: a
// DOOR32.SYS with comm type 2) may name the handle. Never throws: what
// cannot be read says nothing, and start-up reports it in its turn. The
// drop file it read is in the peek even when it says nothing.
CallerLinePeek peekCallerLine(FileSystem& files, const std::string* configText,
                              std::string_view commandTail);

}  // namespace tarnwell
