// TARNWELL.DEF, read by the door's own reader: its items one by one.
#include "check/config_file_check.h"

#include <cctype>

#include "check/check_files.h"
#include "common/basic_text.h"
#include "common/text_reader.h"

namespace tarnwell {

namespace {

// True when the numeric value of `text` comes from a number written in it,
// not from the 0 that a text without one gives.
bool writtenAsNumber(std::string_view text) {
    // Blanks are dropped wherever they stand, so "- 5" is judged as "-5".
    std::string packed;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
    }
    // Skips one leading sign. The index cannot exceed the length of the packed text, which the
    // substr call below relies on.
    size_t at = packed.size() > 0 && (packed[0] == '+' || packed[0] == '-') ? 1 : 0;
    const auto digit = [&](size_t i) {
        return i < packed.size() && std::isdigit(static_cast<unsigned char>(packed[i])) != 0;
    };
    // Only the start has to be numeric: "5 min" passes, while "min 5" does not. The next test lets
    // ".5" through but not a lone point.
    if (digit(at)) return true;
    if (at < packed.size() && packed[at] == '.' && digit(at + 1)) return true;
    // The hexadecimal and octal prefixes count in either case, but only with a valid digit after
    // them: "&hF" passes, "&H" alone and "&O8" do not.
    const std::string prefix = upperCase(packed.substr(at, 2));
    return (prefix == "&H" && std::isxdigit(static_cast<unsigned char>(
                                  at + 2 < packed.size() ? packed[at + 2] : 0)) != 0) ||
           (prefix == "&O" && at + 2 < packed.size() && packed[at + 2] >= '0' &&
            packed[at + 2] <= '7');
}

// The items after the 13th, and quoted items that run past their line.
void checkConfigLayout(Findings& findings, const std::array<ConfigItem, 13>& items,
                       const std::string& content) {
    // Reads the content a second time, because the item array ends at 13 and cannot show what
    // follows. The caller gets here only after the items were read and taken without an error.
    TextReader reader(content);
    for (size_t i = 0; i < items.size(); ++i) reader.readItem();
    if (!reader.atEndOfEntries()) {
        // The line has to be asked for before readItem moves the reader past the entry.
        const size_t line = reader.lineOfNextEntry();
        const std::string extra = reader.readItem();
        findings.warning(
            kConfigFileName, line,
            "There is a 14th item (\"" + extra +
                "\"): the door reads 13 items and ignores everything after them. If a line "
                "was added above, each item below it has moved down one place; otherwise "
                "delete what follows line " +
                std::to_string(items[12].line) + ".");
    }
    for (const ConfigItem& item : items) {
        if (!checkQuote(findings, kConfigFileName, content, item.line, item.text, false,
                        "the items of the lines")) {
            // One warning is enough: once a quote has swallowed line ends, the items after it are
            // not the ones the sysop meant, and findings about them would mislead.
            break;
        }
    }
}

// Item 4: COM0, COM1, ... in capitals (with /F after it for the FOSSIL-style
// driver), or STDIO.
void checkPort(Findings& findings, const ConfigRead& read) {
    const DoorConfig& config = read.config;
    const std::string file = kConfigFileName;
    const std::string port = upperCase(trimBlanks(config.portSetting));
    // The switch is looked for in the setting as written, so only a capital F counts. "COM1/F"
    // then leaves "COM1" as the port name.
    const bool fossil = config.portSetting.find("/F") != std::string::npos;
    const std::string portName = fossil ? port.substr(0, 4) : port;
    const bool comName = portName.size() == 4 && portName.rfind("COM", 0) == 0 &&
                         std::isdigit(static_cast<unsigned char>(portName[3])) != 0;
    // The door takes STDIO in any case and with blanks around it.
    LineFacts item4;
    // Only the port setting is filled in, so planCallerLine judges STDIO from item 4 alone, and
    // this check keeps no STDIO rule of its own.
    item4.portSetting = config.portSetting;
    const bool standardIo = planCallerLine(item4).onStream;
    // The comparison with the raw setting is what rejects small letters and surrounding blanks:
    // "com1" becomes "COM1", which is a good name but differs from what was written. STDIO is
    // exempt.
    if (!standardIo && (!comName || (!fossil && port != config.portSetting))) {
        findings.problem(
            file, read.items[3].line,
            "The port \"" + config.portSetting +
                "\" is not COM0, COM1, COM2, ... in capitals (with /F after it for the "
                "FOSSIL-style driver) or STDIO; the door cannot open that line.");
    } else if (fossil && portName == "COM0") {
        findings.problem(
            file, read.items[3].line,
            "COM0/F asks the FOSSIL-style driver for port -1, which it refuses; the door logs "
            "\"Error initializing Fossil\" for every caller. Write COM0 for a local door.");
    }
}

}  // namespace

// Works in stages: read the file, split and convert its items, then judge them one by one. A
// failure in the first two stages returns at once and leaves context.config unassigned, so checks
// that need it must not run then. Faults found in the last stage do not stop the configuration
// from being stored, and several can be reported together.
Findings checkConfigFile(CheckContext& context) {
    Findings findings;
    const std::string file = kConfigFileName;
    std::string content;
    try {
        content = context.files.readFile(file);
    } catch (const RunTimeError& error) {
        findings.problem(file, 0,
                         "The door's configuration file " + errorSentence(error) +
                             " in this directory; every caller goes back to the board at once.");
        return findings;
    }
    ConfigRead read;
    try {
        read.items = readConfigItems(content);
        // The items are stored before they are converted, so when the conversion throws, the
        // handler can still quote the eighth item and its line.
        takeConfigItems(read.items, read.config);
    } catch (const RunTimeError& error) {
        if (error.code() == ErrorCode::SubscriptOutOfRange) {
            findings.problem(
                file, read.items[7].line,
                "The number of topics is \"" + read.items[7].text + "\": the door takes 0 to " +
                    std::to_string(kMaxTopicCount) +
                    "; it writes error 9 to ERRORS.DOR and every caller goes back to the "
                    "board.");
            return findings;
        }
        // A missing closing quote is looked for first, since it merges items and so lowers their
        // number. Without one the result is 0, the line used for a finding about the file as a
        // whole.
        const size_t quote = lineWithUnclosedQuote(content);
        findings.problem(
            file, quote,
            std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                     "item runs on to the next quote and the file "
                                   : "The file ") +
                "holds fewer than the 13 items the door reads (the door reports "
                "\"There's an extra line in TARNWELL.DEF\"); every caller goes back to the "
                "board.");
        return findings;
    }
    const std::array<ConfigItem, 13>& items = read.items;
    checkConfigLayout(findings, items, content);
    if (!writtenAsNumber(items[7].text)) {
        // Marks the topic count as unusable for later checks, and also keeps the zero-topics
        // warning below from repeating this problem.
        read.topicsReadable = false;
        findings.problem(
            file, items[7].line,
            "Item 8, the number of topics, is \"" + items[7].text +
                "\", which is not a number: the door takes it as 0 topics and then reads "
                "the index names of the definition file as field groups. Write it in digits "
                "(2 for two indexes). The definition file, the table and the searches are "
                "checked once it is a number.");
    }
    checkPort(findings, read);
    const DoorConfig& config = read.config;
    if (config.topicCount < 1 && read.topicsReadable) {
        findings.warning(file, items[7].line,
                         "The number of topics is 0: no index search is offered.");
    }
    // Takes an index from 0, so 10 stands for item 11. It explains a zero that the sysop did not
    // write: "five" gets the remark, a written "0" does not.
    const auto notANumber = [&](size_t item) {
        return writtenAsNumber(items[item].text) ? std::string()
                                                 : " (not a number, so the door takes 0)";
    };
    if (numericValue(config.idleMinutes) <= 0) {
        findings.problem(
            file, items[10].line,
            "The idle minutes \"" + config.idleMinutes + "\"" + notANumber(10) +
                " are not above 0: every caller is logged off at the first prompt. Write "
                "the minutes in digits (5).");
    }
    // The message quotes the item's text rather than the configuration's value, which is already
    // converted and would hide what was written.
    if (config.timeLimitMinutes <= 0) {
        findings.problem(
            file, items[11].line,
            "The time limit \"" + items[11].text + "\"" + notANumber(11) +
                " is not above 0: every caller's time is up at once. Write the minutes in "
                "digits (30).");
    }
    // The text is tested instead of the value, because 0 is a proper level here and the value
    // could not tell it from a word. It is a warning, since callers still get in.
    if (!writtenAsNumber(items[12].text)) {
        findings.warning(
            file, items[12].line,
            "The lowest security level \"" + items[12].text +
                "\" is not a number: the door takes 0 and admits every caller. Write it "
                "in digits (0 to admit everybody).");
    }
    // This has to stay last: items and config refer into read, and must not be used once it has
    // been moved from.
    context.config = std::move(read);
    return findings;
}

}  // namespace tarnwell
