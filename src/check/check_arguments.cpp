/*
 * Turns the checker's argument list into a command, its options and, on a mistake, an error
 * sentence. One pass sorts the arguments: help and version return at once, the drop option is
 * stored by itself, and the door's own arguments are checked against the switch table and
 * collected. They are then joined into one command tail, with the node number first and the drop
 * file switch last. The first mistake met ends the pass.
 */
#include "check/check_arguments.h"

#include <cctype>

#include "common/basic_text.h"
#include "doorfiles/door_switches.h"

namespace tarnwell {

namespace {

// False when nothing is left from `from` on, so an empty argument is not taken for a node number.
// Only the characters are tested; the size of the number is not. The cast is needed because
// isdigit is undefined for negative char values.
bool allDigits(const std::string& text, size_t from = 0) {
    if (text.size() <= from) return false;
    for (size_t i = from; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
    }
    return true;
}

// What is wrong with `argument`, which begins with the text of `row`, a
// switch whose value is a path, but is no such switch: it holds no path, or
// one with a blank.
std::string pathError(const DoorSwitch& row, const std::string& argument) {
    const std::string text(row.text);
    // Equal lengths mean that nothing follows the switch text, since the argument is known to
    // begin with it.
    if (argument.size() == text.size()) return text + " needs the drop file's path.";
    return "The drop file path \"" + argument.substr(text.size()) +
           "\" holds a blank; the door takes the path after " + text +
           " only up to the first blank.";
}

// Starts from a fresh result, so options gathered before the mistake are not handed on.
CheckArguments usageError(std::string error) {
    CheckArguments result;
    result.command = CheckCommand::UsageError;
    result.error = std::move(error);
    return result;
}

}  // namespace

CheckArguments parseCheckArguments(const std::vector<std::string>& arguments) {
    CheckArguments result;
    std::vector<std::string> door;  // the door's arguments, in order
    std::vector<std::string> switches;
    std::string dropSwitch;  // /D=PATH
    bool dropGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // The count covers the whole command line, so other arguments are refused whether they
            // stand before or after this one. A mistake in an earlier argument is reported first.
            if (arguments.size() > 1) return usageError("--help takes no other argument.");
            result.command = CheckCommand::Help;
            return result;
        }
        if (argument == "--version") {
            if (arguments.size() > 1) return usageError("--version takes no other argument.");
            result.command = CheckCommand::Version;
            return result;
        }
        if (argument == "--drop" || argument.rfind("--drop=", 0) == 0) {
            if (dropGiven) return usageError("--drop is given twice.");
            dropGiven = true;
            std::string file;
            if (argument == "--drop") {
                if (i + 1 >= arguments.size()) return usageError("--drop needs a file name.");
                // The next argument is taken as the file name whatever it looks like: "--drop
                // --help" names a file called --help. Stepping i keeps the loop from reading it
                // again as an argument.
                file = arguments[++i];
            } else {
                // 7 is the length of "--drop=".
                file = argument.substr(7);
            }
            if (file.empty()) return usageError("--drop needs a file name.");
            result.options.dropFile = file;
            continue;
        }
        if (allDigits(argument)) {
            // Each switch goes into both lists, the node number only into door, so door is the
            // longer one exactly when a node number has been taken. With "1 /P=14 2" the sizes are
            // 1 and 2, and the 2 is one argument too many. With "/P=14 1" both are 1, and the
            // number has come too late.
            if (!door.empty() && switches.size() < door.size()) {
                return usageError("There are too many arguments: a node number (\"" + door[0] +
                                  "\") and then \"" + argument + "\".");
            }
            if (!door.empty()) {
                return usageError("The node number \"" + argument +
                                  "\" must come first, before the switches.");
            }
            door.push_back(argument);
            continue;
        }
        // Switches are looked up in upper case, so they may be typed in any case; the tail keeps
        // them as typed. The options with two dashes are compared as typed.
        const std::string upper = upperCase(argument);
        const DoorSwitch* row = doorSwitchOf(upper);
        if (row == nullptr) {
            // The argument failed as a complete switch. If it at least begins like one that takes
            // a path, the error can say what is wrong with the path instead of calling the
            // argument unknown.
            const DoorSwitch* named = doorSwitchNamed(upper);
            if (named != nullptr && named->value == SwitchValue::Path) {
                return usageError(pathError(*named, argument));
            }
            // A lone "-" is not treated as an option and gets the general message below.
            if (argument.size() > 1 && argument[0] == '-') {
                return usageError("Unknown option \"" + argument + "\".");
            }
            return usageError("\"" + argument + "\" is not one of the door's arguments (" +
                              checkArgumentNames() + ").");
        }
        // Repeats are judged by this name rather than by the typed text, so two arguments that
        // count as the same switch clash even when their values differ.
        const std::string name(row->countsAs);
        // The door takes /D= out of its tail before it looks for the node
        // number, so /D= may stand before it.
        if (row->value == SwitchValue::Path) {
            // An accepted argument is never empty here, so an empty dropSwitch means that none has
            // been given.
            if (!dropSwitch.empty()) return usageError("The switch " + name + " is given twice.");
            dropSwitch = argument;
            continue;
        }
        for (const std::string& seen : switches) {
            if (seen == name) return usageError("The switch " + name + " is given twice.");
        }
        // Both lists must grow together, as the node number test compares their sizes.
        switches.push_back(name);
        door.push_back(argument);
    }
    // Added last wherever it was typed, so that a node number stays at the head of the tail: "/D=X
    // 1" becomes "1 /D=X".
    if (!dropSwitch.empty()) door.push_back(dropSwitch);
    // The command tail as the door takes it: the arguments joined by blanks.
    for (const std::string& argument : door) {
        // The blank goes in only between arguments, so the tail neither begins nor ends with one.
        if (!result.options.commandTail.empty()) result.options.commandTail += ' ';
        result.options.commandTail += argument;
    }
    return result;
}

// The door's part of the usage line comes from doorSynopsis, but the option descriptions and exit
// codes are written out here. They must be kept in step with parseCheckArguments and with the
// kCheck constants in the header.
std::string checkUsageText() {
    return "usage: tarnwell-check [--drop FILE] " + doorSynopsis() +
           "\n"
           "       tarnwell-check --help | --version\n\n"
           "Run in the door's directory: checks TARNWELL.DEF, the drop file, the COM\n"
           "device of the caller's line, the definition file, the table (its length, its\n"
           "memo file, every entry of each index against its record, an index beside\n"
           "it that no search uses), the title file and the screen and layout files of\n"
           "every search. Each finding is printed as FILE:LINE: text (or FILE: text for\n"
           "a file as a whole); problems are what would fail a caller, warnings what\n"
           "works but looks wrong, notes what the door would take.\n\n"
           "  --drop FILE  read FILE in place of the drop file item 3 (or /D=) names:\n"
           "               a sample, before the board writes one; its own name tells\n"
           "               its kind, as the name of /D= does for the door\n"
           "  node, /P=14, ...  the door's own command line, which decides how the RBBS\n"
           "               node file and PCBOARD.SYS are read and whether the caller is\n"
           "               on a socket (/H=n) rather than a COM device; /D=dropfile\n"
           "               names the drop file in place of item 3, as for the door\n\n"
           "The COM device of COMn is TARNWELL_COMn, by default /dev/ttyS(n-1).\n"
           "Exit code: 0 ready for callers, 1 a problem would fail a caller, 2 a usage\n"
           "error.\n";
}

}  // namespace tarnwell
