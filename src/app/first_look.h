// Main's first look at where the caller will be, for the console, which is
// chosen before the door reads its files and must keep off the caller's
// terminal from the first moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "doorfiles/line_plan.h"
#include "files/files.h"
#include "startup/startup_inputs.h"

namespace tarnwell {

struct FirstLook {
    // The line plan of items 3 and 4 of TARNWELL.DEF, the command line and
    // a drop file whose kind may name the caller's line.
    LinePlan plan;
    // The caller is on the door's standard input and output, as the door
    // started: the plan's line is standard I/O (item 4 STDIO), or its handle
    // (/H=n, or DOOR32.SYS) is the same terminal or pipe.
    bool callerOnStandardIo = false;
    // The drop file read for it, by the path start-up reads it by, so that
    // start-up need not read it again (StartupInputs); none when none was
    // read.
    std::optional<DropFileText> dropFile;
};

// Plans the caller's line as start-up will (planCallerLine) from the first
// 4 items of TARNWELL.DEF (its text, or null when it could not be read) and
// the command tail; when the plan says the drop file may name the line
// (dropFileMayNameLine) and its row says its kind does (namesCallerLine: a
// DOOR32.SYS with comm type 2), reads it (the one /D= or item 3 names) and
// plans again with its facts. Never throws: what cannot be read says
// nothing, and start-up reports it in its turn. The drop file it read is in
// the look even when it says nothing.
FirstLook lookAtTheCallersLine(FileSystem& files, const std::string* configText,
                               std::string_view commandTail);

}  // namespace tarnwell
