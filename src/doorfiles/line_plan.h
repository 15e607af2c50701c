// The caller's line planned once, from item 4 of TARNWELL.DEF, the command
// line and what the drop file says about the line. Main's first look at the
// line, start-up, tarnwell-check and the rule for the door's standard error
// all ask this plan, so that the rules of which line wins stand here alone.
#pragma once

#include <optional>
#include <string>

#include "doorfiles/command_line.h"
#include "doorfiles/door_config.h"
#include "dropfile/drop_file_reader.h"
#include "line/line_spec.h"

namespace tarnwell {

// What the plan is made from. The facts not known yet stay empty: start-up's
// first plan, for the line driver, knows no drop file, and main's first look
// knows none but a DOOR32.SYS (a kind whose row says namesCallerLine).
struct LineFacts {
    std::string portSetting;               // item 4 as written
    CommandLine switches;                  // /H=n, /RAW, /U, /C=
    std::optional<DropFileLine> dropFile;  // once read
    std::string connectSpeed;              // the drop file's speed, as its reader gives it
    bool callerIsSysop = false;            // the drop file's caller is named SYSOP
    std::optional<bool> driverCarrier;     // the line driver's carrier, once asked
};

struct LinePlan {
    // The driver (FOSSIL or COM, the FOSSIL port, the UART addresses), the
    // port name, the handle, the filters; once the drop file is known also
    // the speed, the format and the mode.
    LineSpec line;
    // The caller's speed as the session keeps it: a stream's local log-on
    // made 38400, then /C=.
    std::string connectSpeed;
    // The caller is on a stream the board connected (a handle, or standard
    // input and output): no carrier is asked before it opens.
    bool onStream = false;
    // COM0 (or the Opus local log-on) without /H=n: the local workstation's
    // notice is shown and the session is local.
    bool localWorkstation = false;
    // The plan depends on the driver's carrier (the sysop at the board on a
    // serial line): start-up asks it and plans again with driverCarrier.
    bool asksCarrier = false;
    // No /H=n, and item 4 names neither standard input and output nor COM0:
    // a drop file whose row says namesCallerLine may name the caller's
    // handle, so the first look reads it.
    bool dropFileMayNameLine = false;
    // The drop file says local (a speed below 1), but the caller is served
    // on the stream of /H=n or item 4 all the same.
    bool servedDespiteLocal = false;
};

// The caller's line from the facts. Pure: it reads no file and touches no
// line. More facts never change what it says of the driver, which item 4
// alone decides:
// - "/F" in item 4 asks for the FOSSIL driver; the setting is then cut to
//   its first 4 characters after leading blanks (COM2/F is COM2), and the
//   FOSSIL port is the last of them minus 1;
// - the port name is the setting (so cut); COM1's UART addresses belong to
//   the port name "COM1" exactly, every other name has COM2's.
// The rest:
// - the handle: /H=n; else the drop file's, which STDIO and COM0 drop;
// - the Opus record's local log-on makes the port name COM0;
// - on a stream a speed below 1 (the drop file's local log-on) is 38400,
//   and /C= then replaces a speed that is not 0;
// - the session is local for a speed below 1, for COM0 without /H=n, and
//   for the sysop at the board without the driver's carrier;
// - the format: 8N1 for an 8-bit line, else 7E1.
LinePlan planCallerLine(const LineFacts& facts);

// The drop file start-up reads: the one /D= names, else item 3.
std::string dropFilePathOf(const DoorConfig& config, const CommandLine& switches);

}  // namespace tarnwell
