// The command tail the BBS starts the door with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// What the command tail says, named as in the door's session.
struct CommandLine {
    bool nodeGiven = false;
    int rbbsRecord = 2;
    std::string nodeNumber = " 1";
    bool pcboard14 = false;
    double lockedSpeed = 0;  // 0: no override
    std::optional<int> socketHandle;
    bool rawSocket = false;
    bool utf8Caller = false;
    std::string dropFilePath;  // /D=PATH, as written; empty: item 3 of TARNWELL.DEF
};

// Reads the node number and the switches (the rows of doorSwitches()) from
// the command tail. First each Path switch, "/D=" (in either case), and the
// rest of its blank-separated word are taken out of the tail: the word is
// the drop file's path, kept as written (a path may hold "/C", "/U" and
// lower case, which must not count as switches); when "/D=" stands more than
// once the first counts, and all are taken out. The rest is taken with
// leading blanks dropped and a-z upper-cased, so switches may be typed in
// either case; each is found wherever its text first stands in it, in any
// order, also inside a longer word, but a node number counts only at the
// very start.
//
// - node number n (the numeric value of the tail): nodeGiven = n > 0;
//   rbbsRecord = n + 1, at least 2 (a fractional n is rounded half-even to a
//   whole record number); nodeNumber = rbbsRecord - 1 in the numeric print
//   form (" 1" without a node number).
// - "/P=14": pcboard14, PCBOARD.SYS has the newer layout.
// - "/C": lockedSpeed = 19200.
// - "/C=" and up to 6 characters after it: when there is at least one,
//   lockedSpeed = their numeric value (0, no override, for a word).
// - "/H=n": socketHandle = n (up to 9 digits), the caller's inherited socket
//   (telnet on it); none without digits after it, or without it.
// - "/RAW": rawSocket, the socket carries plain bytes without telnet.
// - "/U": utf8Caller, the caller's terminal speaks UTF-8.
// - "/D=PATH": dropFilePath, the drop file to read in place of the one
//   TARNWELL.DEF names; nothing after "/D=" names none.
// Never fails.
CommandLine parseCommandLine(std::string_view tail);

// The words of the tail (split at blanks) that begin with "/" and are none
// of the door's switches (doorSwitchNamed: /P=..., /C=..., /C, /H=..., /RAW,
// /U, /D=...; any case), as typed and in their order. The door runs without
// them.
std::vector<std::string> unknownSwitches(std::string_view tail);

}  // namespace tarnwell
