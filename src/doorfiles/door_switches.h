// The door's switches, as one table: each one's text, the value that follows
// it, what it sets, how tarnwell-check counts it, and its part of the usage.
// The parser of the command tail, its list of unknown switches, start-up's
// notice of them, tarnwell --help and tarnwell-check's argument check all
// read it, so that a new switch is a row here (and its lines in the manual
// pages, which a test compares with the rows).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "doorfiles/command_line.h"

namespace tarnwell {

// What follows a switch's text in the tail.
enum class SwitchValue {
    None,     // nothing: the text alone counts (/C, /RAW, /U)
    Literal,  // one value, `literal`, right after the text (/P=14)
    Number,   // up to `width` characters, read as a number (/C=speed)
    Digits,   // 1 to `width` digits (/H=socket); without a digit it is not given
    Path,     // the rest of the word as written, taken out of the tail before
              // anything else is read (/D=dropfile)
};

struct DoorSwitch {
    std::string_view text;  // as typed in capitals: "/P=", "/C=", "/C", ...
    SwitchValue value;
    std::string_view literal = {};  // Literal: the value ("14")
    size_t width = 0;               // Number: the characters read; Digits: the most digits
    // What the switch sets, given its value as found ("" for None and
    // Literal). The parser applies the rows from the last to the first, so
    // that where two rows set the same field the earlier one wins (/C= over /C).
    void (*take)(CommandLine& line, std::string_view value);
    // The name tarnwell-check counts it by ("The switch /C is given twice"):
    // /C and /C= are one switch.
    std::string_view countsAs;
    // Number, Digits, Path: the value's name in the usage and the manual
    // pages ("speed").
    std::string_view valueName = {};
    // Its part of the usage line ("[/C | /C=speed]"); empty when the part of
    // another row shows it (/C= in /C's).
    std::string_view synopsis = {};
    // Its name in tarnwell-check's list of the door's arguments ("/C,
    // /C=speed"); empty like the synopsis.
    std::string_view checkName = {};
    // Its line of tarnwell --help: the left column ("/D=file") and the text,
    // lines parted by "\n"; no line when the name is empty.
    std::string_view helpName = {};
    std::string_view helpText = {};
};

// The rows, in the order the unknown-switch notice names them.
std::span<const DoorSwitch> doorSwitches();

// The row whose text and value form `word` is (upper-cased already), as
// tarnwell-check takes an argument: None and Literal whole, Number with 0 to
// `width` digits, Digits with 1 to `width`, Path with a path without blanks.
// Null when it is none.
const DoorSwitch* doorSwitchOf(std::string_view word);

// The row whose text `word` (upper-cased already) is or begins with, as the
// door takes a word of its tail: the text alone for None, the text and
// anything after it otherwise. Null when it is none: an unknown switch.
const DoorSwitch* doorSwitchNamed(std::string_view word);

// The door's arguments in a usage line: "[node] [/P=14] [/C | /C=speed] ...".
std::string doorSynopsis();

// `lead` ("Usage: tarnwell ") and the synopsis, broken before a part that
// would run past column 79, the lines after the first indented under the
// synopsis's start; each line ends in a line feed.
std::string doorUsageLines(std::string_view lead);

// The lines of tarnwell --help for the node number and each switch:
// "  /P=14      PCBOARD.SYS is in ...", the text in column 14.
std::string doorArgumentHelp();

// The switches' texts for the unknown-switch notice: "/P=, /C=, /C, /H=,
// /RAW, /U and /D=".
std::string doorSwitchNames();

// The door's arguments as tarnwell-check lists them: "node, /P=14, /C,
// /C=speed, /H=socket, /RAW, /U, /D=dropfile".
std::string checkArgumentNames();

}  // namespace tarnwell
