// What a drop-file reader takes and gives: the file's bytes and the command
// line's facts in, the caller's fields and the facts the file gives about
// the line out (filled in place). The readers themselves touch no door, no
// file system and no line, so the door and tarnwell-check share them; what
// the line then is, the door's line plan decides (doorfiles/line_plan.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dropfile/caller.h"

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

// What a drop file says about the caller's line.
struct DropFileLine {
    // The caller's inherited socket: DOOR32.SYS comm type 2, when the
    // command line gave none.
    std::optional<int> socketHandle;
    // The format the file asks for: 8 data bits and no parity, else 7E1.
    bool eightBitLine = false;
    // The Opus record's local log-on (a speed of 9600 without carrier): the
    // session is the local workstation's, as with the port COM0.
    bool localLogOn = false;

    bool operator==(const DropFileLine&) const = default;
};

// A reader sets in `caller` and `line` the fields its file gives, in the
// order it reads them, and leaves the others as they are (a PCBOARD.SYS gives no security
// level, a DOOR32.SYS a node number only when the command line gave none).
// It throws RunTimeError when the file does not hold what it reads; the
// fields set before the failing one stay set.
using DropFileReader = void (*)(std::string_view file, const DropFileContext& context,
                                Caller& caller, DropFileLine& line);

}  // namespace tarnwell
