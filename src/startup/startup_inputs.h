// What start-up is handed and what it learns on its way: both live for
// start-up only. Main hands the inputs over (runDoor, runStartup) and they are
// dropped when start-up ends; the facts are a local of runStartup, passed to
// its steps. What the rest of the visit reads stands in the door's context
// (door.config, door.session).
#pragma once

#include <optional>
#include <string>

#include "doorfiles/command_line.h"
#include "doorfiles/line_plan.h"
#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// A drop file as read, by the path it was read by.
struct DropFileText {
    std::string path;
    std::string text;
};

struct StartupInputs {
    // The command tail as the board gave it.
    std::string commandTail;
    // TARNWELL.DEF as main read it to choose the console, so that the file is
    // read once; none: start-up reads it.
    std::optional<std::string> configText = std::nullopt;
    // The drop file main's first look read (a DOOR32.SYS, for the caller's
    // handle): start-up takes its text when it reads the same path.
    std::optional<DropFileText> firstLookDropFile = std::nullopt;
};

// What start-up has read and planned so far, for its later steps.
struct StartupFacts {
    CommandLine switches;       // the command line's facts
    DropFileLine dropFileLine;  // what the drop file said about the line, once read
    LinePlan plan;              // the latest plan of the caller's line
};

}  // namespace tarnwell
