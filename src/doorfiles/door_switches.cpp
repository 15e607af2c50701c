/*
 * Keeps the door's command-line switches as constant rows and answers questions about them by
 * walking those rows in order. Two lookups match an upper-cased word: doorSwitchOf tests the whole
 * form, with the value judged by takesValue, while doorSwitchNamed accepts the text of a row that
 * takes a value with whatever follows it. The remaining functions build the usage, help and name
 * lists from the same rows. The pointers and the span handed out refer to the static table, so
 * they stay valid for the whole run.
 */
#include "doorfiles/door_switches.h"

#include <string>
#include <vector>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

// /C alone locks the line at this speed.
constexpr double kLockedSpeedDefault = 19200;

// Synopsis, help and name lists follow the row order. Neither lookup depends on /C= standing
// before /C, since /C matches only as a whole word. The designators in a row must keep the order
// of DoorSwitch's fields, or the table does not compile.
constexpr DoorSwitch kDoorSwitches[] = {
    {.text = "/P=",
     .value = SwitchValue::Literal,
     .literal = "14",
     .take = [](CommandLine& line, std::string_view) { line.pcboard14 = true; },
     .countsAs = "/P=14",
     .synopsis = "[/P=14]",
     .checkName = "/P=14",
     .helpName = "/P=14",
     .helpText = "PCBOARD.SYS is in the newer (version 14) layout"},
    // Six characters, one more than DOS boards needed, so that 115200 fits;
    // nothing after it leaves /C's speed, a word is no override (0). Shown
    // with /C.
    {.text = "/C=",
     .value = SwitchValue::Number,
     .width = 6,
     .take =
         [](CommandLine& line, std::string_view value) {
             if (!value.empty()) line.lockedSpeed = numericValue(value);
         },
     .countsAs = "/C",
     .valueName = "speed"},
    {.text = "/C",
     .value = SwitchValue::None,
     .take = [](CommandLine& line, std::string_view) { line.lockedSpeed = kLockedSpeedDefault; },
     .countsAs = "/C",
     .synopsis = "[/C | /C=speed]",
     .checkName = "/C, /C=speed",
     .helpName = "/C",
     .helpText = "lock the line speed at 19200; /C=speed locks it at that speed"},
    {.text = "/H=",
     .value = SwitchValue::Digits,
     .width = 9,
     .take = [](CommandLine& line,
                std::string_view value) { line.socketHandle = std::stoi(std::string(value)); },
     .countsAs = "/H",
     .valueName = "socket",
     .synopsis = "[/H=socket]",
     .checkName = "/H=socket",
     .helpName = "/H=socket",
     .helpText = "the caller is on the inherited socket with that descriptor (telnet)"},
    {.text = "/RAW",
     .value = SwitchValue::None,
     .take = [](CommandLine& line, std::string_view) { line.rawSocket = true; },
     .countsAs = "/RAW",
     .synopsis = "[/RAW]",
     .checkName = "/RAW",
     .helpName = "/RAW",
     .helpText = "the socket carries plain bytes, no telnet"},
    {.text = "/U",
     .value = SwitchValue::None,
     .take = [](CommandLine& line, std::string_view) { line.utf8Caller = true; },
     .countsAs = "/U",
     .synopsis = "[/U]",
     .checkName = "/U",
     .helpName = "/U",
     .helpText = "the caller's terminal uses UTF-8 instead of code page 437"},
    {.text = "/D=",
     .value = SwitchValue::Path,
     .take = [](CommandLine& line,
                std::string_view value) { line.dropFilePath = std::string(value); },
     .countsAs = "/D",
     .valueName = "dropfile",
     .synopsis = "[/D=dropfile]",
     .checkName = "/D=dropfile",
     .helpName = "/D=file",
     .helpText = "read this drop file (its name tells its kind) in place of the\n"
                 "one TARNWELL.DEF names; the path is taken as written, up to a blank"},
};

// The node number, which is no switch: first on the line.
constexpr std::string_view kNodeSynopsis = "[node]";
constexpr std::string_view kNodeHelp =
    "the node number, first on the line (chooses the RBBS node record)";

// The usage line's last column.
constexpr size_t kUsageWidth = 79;
// --help's text column: two blanks, then the name in this many.
constexpr size_t kHelpNameWidth = 11;

// True for an empty text as well, so a form that needs a digit has to test for emptiness itself,
// as Digits does. A sign, a point or a blank fails.
bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Whether `rest`, what follows a row's text in an argument, is a value of
// its form for tarnwell-check.
bool takesValue(const DoorSwitch& row, std::string_view rest, std::string_view word) {
    switch (row.value) {
        case SwitchValue::None:
            // For the row /C the word /C=9600 leaves "=9600" and is refused here; only the row /C=
            // takes it.
            return rest.empty();
        case SwitchValue::Literal:
            return rest == row.literal;
        case SwitchValue::Number:
            return rest.size() <= row.width && allDigits(rest);
        case SwitchValue::Digits:
            // The nine digits /H= allows keep its value at 999999999 or less, which fits the int
            // that std::stoi returns; a wider row could make it throw.
            return !rest.empty() && rest.size() <= row.width && allDigits(rest);
        case SwitchValue::Path:
            return !rest.empty() && word.find_first_of(" \t") == std::string_view::npos;
    }
    return false;
}

// The parts of the synopsis, the node number's first.
std::vector<std::string_view> synopsisParts() {
    std::vector<std::string_view> parts{kNodeSynopsis};
    for (const DoorSwitch& row : kDoorSwitches) {
        if (!row.synopsis.empty()) parts.push_back(row.synopsis);
    }
    return parts;
}

// A line of --help: the name, then the text in the column after
// kHelpNameWidth, its further lines indented to that column.
std::string helpLine(std::string_view name, std::string_view text) {
    std::string out = "  " + std::string(name) + " ";
    // The blank added above parts name and text even when the name fills the column. /P=14 makes 8
    // characters and is padded to 13, so its text starts in column 14; an 11-character name would
    // make 14 and push its text one column right.
    if (out.size() < 2 + kHelpNameWidth) out.resize(2 + kHelpNameWidth, ' ');
    const std::string indent(out.size(), ' ');
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        // On the last line `end` is npos and the count is huge; substr cuts it to what is left.
        out += std::string(text.substr(start, end - start)) + "\n";
        if (end == std::string_view::npos) break;
        out += indent;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::span<const DoorSwitch> doorSwitches() {
    return kDoorSwitches;
}

const DoorSwitch* doorSwitchOf(std::string_view word) {
    for (const DoorSwitch& row : kDoorSwitches) {
        // A word shorter than the row's text fails here, which keeps the substr below from
        // starting past its end and throwing.
        if (word.substr(0, row.text.size()) != row.text) continue;
        if (takesValue(row, word.substr(row.text.size()), word)) return &row;
    }
    return nullptr;
}

const DoorSwitch* doorSwitchNamed(std::string_view word) {
    for (const DoorSwitch& row : kDoorSwitches) {
        // /UX is therefore unknown rather than /U, while /P=15 still names the row /P=, though
        // doorSwitchOf gives null for it.
        const bool named = row.value == SwitchValue::None
                               ? word == row.text
                               : word.substr(0, row.text.size()) == row.text;
        if (named) return &row;
    }
    return nullptr;
}

std::string doorSynopsis() {
    std::string synopsis;
    for (const std::string_view part : synopsisParts()) {
        if (!synopsis.empty()) synopsis += ' ';
        synopsis += part;
    }
    return synopsis;
}

std::string doorUsageLines(std::string_view lead) {
    std::string lines;
    std::string line(lead);
    for (const std::string_view part : synopsisParts()) {
        // A line holding only the lead or the indent takes its next part whatever the width, so no
        // line is left without one. With the 16 characters of "Usage: tarnwell " the parts up to
        // [/U] reach 70; [/D=dropfile] would need 70 + 1 + 13 = 84, over 79, and opens a second
        // line.
        const bool lineHoldsAPart = line.size() > lead.size();
        if (lineHoldsAPart && line.size() + 1 + part.size() > kUsageWidth) {
            lines += line + "\n";
            line.assign(lead.size(), ' ');
        } else if (lineHoldsAPart) {
            line += ' ';
        }
        line += part;
    }
    return lines + line + "\n";
}

std::string doorArgumentHelp() {
    std::string help = helpLine("node", kNodeHelp);
    for (const DoorSwitch& row : kDoorSwitches) {
        if (!row.helpName.empty()) help += helpLine(row.helpName, row.helpText);
    }
    return help;
}

std::string doorSwitchNames() {
    std::string names;
    const std::span<const DoorSwitch> rows = kDoorSwitches;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) names += i + 1 == rows.size() ? " and " : ", ";
        names += rows[i].text;
    }
    return names;
}

std::string checkArgumentNames() {
    std::string names = "node";
    for (const DoorSwitch& row : kDoorSwitches) {
        if (!row.checkName.empty()) names += ", " + std::string(row.checkName);
    }
    return names;
}

}  // namespace tarnwell
