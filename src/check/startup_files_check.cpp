// TARNWELL.DEF and the drop file, read by the door's own readers.
#include <cctype>

#include "check/checker.h"
#include "common/basic_text.h"
#include "common/text_reader.h"
#include "dropfile/drop_file_format.h"

namespace tarnwell {

namespace {

// The kind's name in the report.
std::string kindName(DropFileKind kind) {
    // A kind without a format yields a null pointer, which must not be followed; the report then
    // says "none".
    const DropFileFormat* format = findDropFileFormat(kind);
    return format != nullptr ? format->name : "none";
}

// The command line's facts for the drop-file reader. There is no carrier
// function: the check opens no line, so an Opus caller at 9600 is taken as a
// local log-on (see callerLinePlan).
DropFileContext contextOf(const CommandLine& line) {
    // Members not set here keep the defaults of DropFileContext. A socket handle of -1 stands for
    // none given on the command line.
    DropFileContext context;
    context.nodeGiven = line.nodeGiven;
    context.pcboard14 = line.pcboard14;
    context.rbbsRecord = line.rbbsRecord;
    context.socketHandle = line.socketHandle.value_or(-1);
    return context;
}

// True when the numeric value of `text` comes from a number written in it,
// not from the 0 that a text without one gives.
bool writtenAsNumber(std::string_view text) {
    // Blanks are dropped inside the text too, not just at its ends, so "- 5" is judged as "-5" and
    // "1 2" as "12".
    std::string packed;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
    }
    // One sign is skipped at most, so "+-5" is no number. For an empty text `at` stays 0, which
    // keeps the substr call below within range.
    size_t at = packed.size() > 0 && (packed[0] == '+' || packed[0] == '-') ? 1 : 0;
    // Answers false past the end of the text, so the tests below need no length check of their
    // own.
    const auto digit = [&](size_t i) {
        return i < packed.size() && std::isdigit(static_cast<unsigned char>(packed[i])) != 0;
    };
    // A leading digit is enough: "12abc" has the value 12 and counts as written. The next test
    // takes ".5" but not a lone ".".
    if (digit(at)) return true;
    if (at < packed.size() && packed[at] == '.' && digit(at + 1)) return true;
    // The prefix is compared in capitals, so "&h1F" passes like "&H1F". At least one digit of the
    // base must follow: "&HG" and "&O8" are turned down, as is "&H" alone, where the missing
    // character is tested as 0.
    const std::string prefix = upperCase(packed.substr(at, 2));
    return (prefix == "&H" &&
            std::isxdigit(static_cast<unsigned char>(at + 2 < packed.size() ? packed[at + 2] : 0)) !=
                0) ||
           (prefix == "&O" && at + 2 < packed.size() && packed[at + 2] >= '0' &&
            packed[at + 2] <= '7');
}

}  // namespace

// Works on what checkConfig and checkDropFile have stored. Before a drop file has been read, the
// plan rests on the port setting and the command line alone.
LinePlan Checker::callerLinePlan() const {
    LineFacts facts;
    facts.portSetting = config_.portSetting;
    facts.switches = commandLine_;
    if (callerRead_) {
        // The check asks no carrier, so an Opus sample at 9600 reads as a
        // local log-on; a caller on the line is served on the port all the
        // same, and that is the line looked at.
        DropFileLine line = callerLine_;
        // Changed in a copy, so callerLine_ keeps what the drop file said and checkDropFile can
        // still report from it.
        line.localLogOn = false;
        facts.dropFile = line;
        facts.connectSpeed = caller_.connectSpeed;
    }
    return planCallerLine(facts);
}

// The items after the 13th, and quoted items that run past their line.
void Checker::checkConfigLayout(const std::string& content) {
    // Needs items_ to hold the items read from this same content, since their count tells how far
    // to skip.
    TextReader reader(content);
    // The items are read again just to move the reader past the last one the door uses; their
    // texts are dropped.
    for (size_t i = 0; i < items_.size(); ++i) reader.readItem();
    if (!reader.atEndOfEntries()) {
        // Asked before readItem, because afterwards the next entry would be a different one.
        const size_t line = reader.lineOfNextEntry();
        const std::string extra = reader.readItem();
        warning(kConfigFileName, line,
                "There is a 14th item (\"" + extra +
                    "\"): the door reads 13 items and ignores everything after them. If a line "
                    "was added above, each item below it has moved down one place; otherwise "
                    "delete what follows line " + std::to_string(items_[12].line) + ".");
    }
    // Stops at the first bad quote: it shifts where the following items begin, so findings on them
    // would mislead.
    for (const ConfigItem& item : items_) {
        if (!checkQuote(kConfigFileName, content, item.line, item.text, false,
                        "the items of the lines")) {
            break;
        }
    }
}

// Returns false when the items could not be read or taken, so that items_ and config_ are not to
// be relied on. Problems with single values still give true, because the later checks can work
// with what was read.
bool Checker::checkConfig() {
    const std::string file = kConfigFileName;
    std::string content;
    try {
        content = files_.readFile(file);
    } catch (const RunTimeError& error) {
        problem(file, 0,
                "The door's configuration file " + errorSentence(error) +
                    " in this directory; every caller goes back to the board at once.");
        return false;
    }
    // Both calls share one handler and are told apart by the error code. A subscript out of range
    // is put down to the topic count in takeConfigItems, by which time items_ is filled and
    // items_[7] can be quoted.
    try {
        items_ = readConfigItems(content);
        takeConfigItems(items_, config_);
    } catch (const RunTimeError& error) {
        if (error.code() == ErrorCode::SubscriptOutOfRange) {
            problem(file, items_[7].line,
                    "The number of topics is \"" + items_[7].text + "\": the door takes 0 to " +
                        std::to_string(kMaxTopicCount) +
                        "; it writes error 9 to ERRORS.DOR and every caller goes back to the "
                        "board.");
            return false;
        }
        // Other errors are reported as too few items; the unclosed quote, when there is one, gives
        // the line, and otherwise the line is 0.
        const size_t quote = lineWithUnclosedQuote(content);
        problem(file, quote,
                std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                         "item runs on to the next quote and the file "
                                       : "The file ") +
                    "holds fewer than the 13 items the door reads (the door reports "
                    "\"There's an extra line in TARNWELL.DEF\"); every caller goes back to the "
                    "board.");
        return false;
    }
    // Comes after the items were read in full, since its message uses items_[12].
    checkConfigLayout(content);
    // items_ counts from 0, so item 8 is items_[7]. The flag records that the topic count is not
    // to be trusted; this function goes on, because the items below can be judged without it.
    if (!writtenAsNumber(items_[7].text)) {
        topicsUnread_ = true;
        problem(file, items_[7].line,
                "Item 8, the number of topics, is \"" + items_[7].text +
                    "\", which is not a number: the door takes it as 0 topics and then reads "
                    "the index names of the definition file as field groups. Write it in digits "
                    "(2 for two indexes). The definition file, the table and the searches are "
                    "checked once it is a number.");
    }
    const DoorConfig& config = config_;
    // Trimmed and in capitals to recognise the name. The setting as written is still needed below,
    // to tell "COM1" from "com1".
    const std::string port = upperCase(trimBlanks(config.portSetting));
    // Looked for in the setting as written, so a small "/f" does not count: "COM1/f" stays six
    // characters long, fails the test for a port name and is reported.
    const bool fossil = config.portSetting.find("/F") != std::string::npos;
    // Cuts off the switch: "COM1/F" gives "COM1".
    const std::string portName = fossil ? port.substr(0, 4) : port;
    // The length test comes first and makes portName[3] valid. rfind with position 0 asks whether
    // the name starts with "COM".
    const bool comName = portName.size() == 4 && portName.rfind("COM", 0) == 0 &&
                         std::isdigit(static_cast<unsigned char>(portName[3])) != 0;
    // The door takes STDIO in any case and with blanks around it.
    LineFacts item4;
    // Just the port setting is filled in, without the command line's switches, so the answer is
    // about item 4 by itself.
    item4.portSetting = config.portSetting;
    const bool standardIo = planCallerLine(item4).onStream;
    // Without /F the setting must equal its trimmed, capital form, so " COM1" and "com1" are
    // reported although comName is true for both.
    if (!standardIo && (!comName || (!fossil && port != config.portSetting))) {
        problem(file, items_[3].line,
                "The port \"" + config.portSetting +
                    "\" is not COM0, COM1, COM2, ... in capitals (with /F after it for the "
                    "FOSSIL-style driver) or STDIO; the door cannot open that line.");
    } else if (fossil && portName == "COM0") {
        // COM0 has passed the test above as a port name, and it is the /F that makes it a problem;
        // plain COM0 raises no finding.
        problem(file, items_[3].line,
                "COM0/F asks the FOSSIL-style driver for port -1, which it refuses; the door logs "
                "\"Error initializing Fossil\" for every caller. Write COM0 for a local door.");
    }
    // The flag keeps an item 8 that is not a number from being reported twice, since it too counts
    // as 0 topics.
    if (config.topicCount < 1 && !topicsUnread_) {
        warning(file, items_[7].line, "The number of topics is 0: no index search is offered.");
    }
    // Takes an index into items_, so 10 means item 11. The empty string for a written number lets
    // the messages append the result unconditionally: "0" gets no addition, "five" does.
    const auto notANumber = [&](size_t item) {
        return writtenAsNumber(items_[item].text) ? std::string()
                                                  : " (not a number, so the door takes 0)";
    };
    // The idle minutes are kept as text and converted here, whereas the time limit below is
    // already a number. A text without a number gives 0 and is caught by the same test.
    if (numericValue(config.idleMinutes) <= 0) {
        problem(file, items_[10].line,
                "The idle minutes \"" + config.idleMinutes + "\"" + notANumber(10) +
                    " are not above 0: every caller is logged off at the first prompt. Write "
                    "the minutes in digits (5).");
    }
    if (config.timeLimitMinutes <= 0) {
        problem(file, items_[11].line,
                "The time limit \"" + items_[11].text + "\"" + notANumber(11) +
                    " is not above 0: every caller's time is up at once. Write the minutes in "
                    "digits (30).");
    }
    // A warning, since the door still runs. A level of 0 written in digits raises nothing, because
    // it is a valid way to admit everybody.
    if (!writtenAsNumber(items_[12].text)) {
        warning(file, items_[12].line,
                "The lowest security level \"" + items_[12].text +
                    "\" is not a number: the door takes 0 and admits every caller. Write it "
                    "in digits (0 to admit everybody).");
    }
    return true;
}

// `kind` is set when the result is true; on false the problem has been reported at `where` and the
// caller just has to stop.
bool Checker::dropFileKindByName(const std::string& name, const std::string& where, size_t line,
                                 DropFileKind& kind) {
    try {
        kind = detectDropFileKind(name);
        return true;
    } catch (const RunTimeError&) {
        problem(where, line,
                "The drop file path \"" + name +
                    "\" ends in BBS but is shorter than 12 characters, so its kind cannot be "
                    "told; the door logs an error for every caller.");
        return false;
    }
}

// Needs checkConfig to have succeeded, because it reads items_ and config_. It leaves the caller's
// data and callerRead_ behind for callerLinePlan.
void Checker::checkDropFile() {
    const bool fromCommandLine = !commandLine_.dropFilePath.empty();
    const std::string& named = dropFilePath_;
    // A sample replaces the file that is read, but the path the board uses is still judged for its
    // kind, so a bad name is found even when a sample is given.
    const bool sample = !options_.dropFile.empty();
    const std::string path = sample ? options_.dropFile : named;
    // Where the name was written: item 3, or the command line's /D=.
    const std::string namedIn = fromCommandLine ? "/D=" + named : std::string(kConfigFileName);
    // Item 3 is items_[2]. A path from the command line stands on no line of a file, hence 0.
    const size_t namedOnLine = fromCommandLine ? 0 : items_[2].line;
    DropFileKind namedKind = DropFileKind::None;
    if (!dropFileKindByName(named, namedIn, namedOnLine, namedKind)) return;
    // A sample is read by its own name, as the door reads the file /D=
    // names: the board passes its drop file by the name it writes.
    DropFileKind kind = namedKind;
    if (sample) {
        if (!dropFileKindByName(path, path, 0, kind)) return;
        // This does not end the check: the sample is read on by its own kind, and the warning
        // tells that the board's file would be read differently.
        if (kind != namedKind) {
            warning(path, 0,
                    "By its name the sample is read as " + kindName(kind) + ", but by the name " +
                        (fromCommandLine ? "of /D=" : "in item 3") + ", " + named +
                        ", the board's drop file is read as " + kindName(namedKind) +
                        ": the door reads a drop file as its name tells, so give it the name "
                        "the board writes.");
        }
    }
    std::string content;
    try {
        content = files_.readFile(path);
    } catch (const RunTimeError& error) {
        // How grave a failed read is depends on what was asked for. A named sample must be
        // readable, whereas the board's own file may be absent between calls, which is a note; a
        // missing directory is a warning and other errors are problems.
        if (sample) {
            problem(path, 0, "The sample drop file given with --drop " + errorSentence(error) + ".");
        } else if (error.code() == ErrorCode::FileNotFound) {
            note(namedIn, namedOnLine,
                 "the drop file " + path +
                     " is not there yet: the board writes it each time a caller opens the "
                     "door. To check one now, give a sample of it with --drop FILE.");
        } else if (error.code() == ErrorCode::PathNotFound) {
            warning(namedIn, namedOnLine,
                    "The drop file " + path +
                        " cannot be found: a directory on its path is missing. Check the path "
                        "against where the board writes its drop file (with it missing, "
                        "callers meet \"Unable to find/open\" and go back to the board).");
        } else {
            problem(namedIn, namedOnLine,
                    "The drop file " + path + " " + errorSentence(error) +
                        " (the board writes it when a caller opens the door; without it the "
                        "door shows \"Unable to find/open\" and returns).");
        }
        return;
    }
    const DropFileFormat* format = findDropFileFormat(kind);
    // Without a format there is no reader, so callerRead_ is not set and no caller is reported.
    if (format == nullptr) return;
    // Set before the read, because afterwards it would replace a node number the reader had stored
    // in caller_.
    caller_.nodeNumber = commandLine_.nodeNumber;
    try {
        // If this throws, caller_ and callerLine_ may be half filled. callerRead_ is not set in
        // that case, so callerLinePlan leaves them out.
        format->read(content, contextOf(commandLine_), caller_, callerLine_);
    } catch (const RunTimeError& error) {
        problem(path, 0,
                "As a " + kindName(kind) + " this drop file " + errorSentence(error) +
                    "; the door stops at start-up.");
        return;
    }
    // Has to be set before callerLinePlan is called below, or the plan would leave out the caller
    // just read.
    callerRead_ = true;
    const Caller& caller = caller_;
    note(path, "read as " + kindName(kind) + " (told by its name)");
    std::string taken = "caller \"" + trimBlanks(caller.userName) + "\", speed \"" +
                        trimBlanks(caller.connectSpeed) + "\"";
    // A speed of 0, or a text without a number, is a local log-on by the file. The plan then tells
    // whether the port or socket serves the caller nevertheless.
    if (numericValue(caller.connectSpeed) == 0) {
        if (callerLinePlan().servedDespiteLocal) {
            taken += std::string(
                         " (the drop file says local, but the caller is served on the "
                         "line of ") +
                     (commandLine_.socketHandle ? "/H=" : "item 4") + " all the same)";
        } else {
            taken += " (a local log-on)";
        }
    }
    taken += caller.graphicsMode == 2 ? ", ANSI colour" : ", plain text";
    if (!caller.securityLevel.empty()) taken += ", security " + caller.securityLevel;
    if (callerLine_.eightBitLine) taken += ", 8-bit line";
    // A value of 0 or less adds nothing to the note. With 20 minutes left and a limit of 30 the
    // remark on item 12 is added; with 30 left it is not.
    if (caller.boardMinutesLeft > 0) {
        taken += ", " + trimBlanks(numberText(caller.boardMinutesLeft)) +
                 " minutes left on the board" +
                 (caller.boardMinutesLeft < config_.timeLimitMinutes
                      ? " (fewer than item 12: the visit takes them)"
                      : "");
    }
    note(path, taken);
    if (trimBlanks(caller.userName).empty()) {
        warning(path, 0, "The drop file names no caller.");
    }
    const int minimum = config_.minimumSecurity;
    // The format is asked first, since with one that gives no level the fault lies in item 13 and
    // not in this caller. With a minimum of 0 neither branch applies.
    if (minimum > 0 && !format->givesSecurityLevel) {
        problem(kConfigFileName, items_[12].line,
                "The " + kindName(kind) + " gives no security level, so with a lowest level of " +
                    std::to_string(minimum) + " every caller is refused; write 0.");
    } else if (minimum > 0 && minimum > numericValue(caller.securityLevel)) {
        // A minimum of 10 refuses a caller at 5 and admits one at 10. It is a note, as the setting
        // does what it says.
        note(path, "this caller would be refused: the lowest security admitted is " +
                       std::to_string(minimum));
    }
}

}  // namespace tarnwell
