// The caller and the line, as start-up leaves them for the rest of the visit.
#pragma once

#include <optional>
#include <string>

#include "doorfiles/command_line.h"
#include "dropfile/caller.h"
#include "dropfile/drop_file_kind.h"
#include "dropfile/drop_file_reader.h"
#include "line/line_spec.h"
#include "system/visit_end.h"

namespace tarnwell {

struct DoorSession {
    // TARNWELL.DEF as main read it to choose the console, so that the file
    // is read once; start-up takes it (an empty value: read it then).
    std::optional<std::string> configText;
    // The drop file main read for the same choice (DOOR32.SYS, for the
    // caller's handle) and the path it read it by: start-up takes the text
    // when it reads that path.
    std::string dropFileReadPath;
    std::optional<std::string> dropFileText;
    // Filled by the drop-file reader; start-up then splits and capitalises
    // the name.
    Caller caller;
    // What the drop file said about the line, filled by its reader.
    DropFileLine dropFileLine;
    // The line plan's line (doorfiles/line_plan.h), made from TARNWELL.DEF,
    // the command line and the drop file; the caller's line is made from it.
    // linePlanned once start-up has made a plan (of the driver at first).
    LineSpec lineSpec;
    bool linePlanned = false;
    bool localMode = false;
    // The command line's facts, for the drop-file readers and the line plan.
    CommandLine switches;
    DropFileKind dropFileKind = DropFileKind::None;
    std::string title;
    std::string startTime;
    double endTime = 0;  // on the session clock (see sessionSeconds)
    bool ansiOutput = false;
    std::string errorText;
    std::string currentFile;
    // How the visit ended, decided by the first exit taken (decideVisitEnd).
    std::optional<VisitEnd> visitEnd;
};

}  // namespace tarnwell
