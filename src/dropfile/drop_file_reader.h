// What a drop-file reader takes and gives: the file's bytes and the command
// line's facts in, the caller's and the line's fields out (the session's
// own records, filled in place). The readers themselves touch no
// door, no file system and no line, so the door and tarnwell-check share them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dropfile/caller.h"
#include "platform/line_spec.h"

namespace tarnwell {

// What the readers need to know besides the file.
struct DropFileContext {
    bool nodeGiven = false;  // the command line began with a node number above 0
    bool pcboard14 = false;  // /P=14: PCBOARD.SYS has the newer layout
    int rbbsRecord = 2;      // the RBBS node file's record: node + 1, at least 2
    int socketHandle = -1;   // /H=n; -1 when the command line gave none
    // Whether the caller's carrier is present. Asked only by the Opus reader
    // and only for a speed of 9600, so that the line is read only then; an
    // empty function answers no carrier.
    std::function<bool()> carrierPresent;
};

// A reader sets in `caller` and `line` the fields its file gives, in the
// order it reads them, and leaves the others as they are (a PCBOARD.SYS gives no security
// level, a DOOR32.SYS a node number only when the command line gave none).
// It throws RunTimeError when the file does not hold what it reads; the
// fields set before the failing one stay set.
using DropFileReader = void (*)(std::string_view file, const DropFileContext& context,
                                Caller& caller, LineSpec& line);

}  // namespace tarnwell
