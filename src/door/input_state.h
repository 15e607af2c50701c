// The caller's answer being typed, and what waits to be read.
#pragma once

#include <string>

namespace tarnwell {

// Where the caller's line stands in the escape sequence of a key (arrows,
// Home, End, Delete, function keys: ESC [ ... or ESC O ...), whose bytes
// after the ESC are dropped.
enum class LineEscape {
    None,
    Escape,           // an ESC came: a sequence may follow
    ControlSequence,  // ESC [ came
    Sequence,         // after ESC [ or ESC O: parameters up to the final byte
    ConsoleKey,       // after ESC [ [: the Linux console's F1 to F5, one letter
};

struct InputState {
    std::string inputLine;
    std::string typeAhead;
    double idleDeadline = 0;  // on the session clock
    LineEscape lineEscape = LineEscape::None;
    int escapeLength = 0;  // bytes of the sequence after its ESC so far
};

}  // namespace tarnwell
