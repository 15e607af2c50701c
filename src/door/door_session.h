// The caller and the line, as start-up leaves them for the rest of the visit.
#pragma once

#include <optional>
#include <string>

#include "dropfile/caller.h"
#include "dropfile/drop_file_kind.h"
#include "line/line_spec.h"
#include "system/visit_end.h"

namespace tarnwell {

struct DoorSession {
    // Filled by the drop-file reader; start-up then splits and capitalises
    // the name.
    Caller caller;
    // The line plan's line (doorfiles/line_plan.h), made from TARNWELL.DEF,
    // the command line and the drop file; the caller's line is made from it.
    // linePlanned once start-up has made a plan (of the driver at first).
    LineSpec lineSpec;
    bool linePlanned = false;
    bool localMode = false;
    // The drop file start-up reads (/D=, else item 3 of TARNWELL.DEF), as
    // the error trap names it, and its kind.
    std::string dropFilePath;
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
