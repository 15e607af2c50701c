// What a drop-file reader takes and gives: the file's bytes and the command
// line's facts in, the caller's fields out. The readers themselves touch no
// door, no file system and no line, so the door and tarnwell-check share them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// The caller's part of the session that the drop file gives, named as in
// DoorSession.
struct CallerFields {
    std::string userName;
    std::string securityLevel;  // decimal text; empty when the drop file gives none
    int graphicsMode = 0;       // 2 = ANSI colour
    bool eightBitLine = false;
    int localDisplay = 0;
    std::string connectSpeed;
    std::string nodeNumber = " 1";
    int socketHandle = -1;
    std::string portName;
    // The minutes the caller may still stay on the board (DOOR32.SYS line 9,
    // DOOR.SYS line 19); 0 when the drop file gives none.
    double boardMinutesLeft = 0;

    bool operator==(const CallerFields&) const = default;
};

// A reader sets in `caller` the fields its file gives, in the order it reads
// them, and leaves the others as they are (a PCBOARD.SYS gives no security
// level, a DOOR32.SYS a node number only when the command line gave none).
// It throws RunTimeError when the file does not hold what it reads; the
// fields set before the failing one stay set.
using DropFileReader = void (*)(std::string_view file, const DropFileContext& context,
                                CallerFields& caller);

}  // namespace tarnwell
