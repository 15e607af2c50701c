/*
 * Checks a door's set-up by reading its files with the door's own readers and collecting findings
 * instead of stopping at the first failure. A Checker holds a private Door on do-nothing platform
 * pieces; the configuration is read into it first, and the drop file, database, title and search
 * checks then work from what it holds. The database check also leaves the field count and keyword
 * field that the search checks need. A failed configuration ends the check, while a failure in a
 * later part leaves the other parts to run. formatReport turns the findings into text with a
 * closing verdict.
 */
#include "browser/configuration_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "browser/database_setup.h"
#include "browser/record_view.h"
#include "browser/screen_file.h"
#include "browser/search_menu.h"
#include "browser/title_screen.h"
#include "common/basic_text.h"
#include "door/door.h"
#include "platform/headless_console.h"
#include "startup/command_line.h"
#include "startup/config_file.h"
#include "startup/drop_file.h"
#include "startup/drop_file_kind.h"

namespace tarnwell {

namespace {

// Platform pieces that do nothing: the check reads files and opens no line.
class StillClock : public Clock {
public:
    std::string timeText() override { return "00:00:00"; }
    std::string dateText() override { return "01-01-2000"; }
    void pauseTicks(long) override {}
    void idle() override {}
};

// One object stands in for all three ways to reach a caller, which is why the Checker hands line_
// to the platform three times. It reports itself closed and without input, and drops whatever is
// written to it.
class NoLine : public ComChannel, public UartPorts, public FossilDriver {
public:
    void open(std::string_view) override {}
    bool isOpen() const override { return false; }
    void write(std::string_view) override {}
    bool hasInput() override { return false; }
    uint8_t readByte() override { return 0; }
    void close() override {}
    uint8_t readPort(uint16_t) override { return 0; }
    void writePort(uint16_t, uint8_t) override {}
    void setDtr(int, bool) override {}
    uint16_t init(int) override { return 0; }
    void flowControl(int, uint8_t) override {}
    void setLine(int, uint8_t) override {}
    uint16_t status(int) override { return 0; }
    uint16_t peek(int) override { return 0; }
    uint8_t receive(int) override { return 0; }
    uint16_t writeBlock(int, std::string_view) override { return 0; }
    void deinit(int) override {}
    void extendedLineControl(int, const ExtendedLine&) override {}
};

constexpr int kScreenRows = 24;  // row 25 is the status line
constexpr int kScreenColumns = 80;

// Gives the end of a sentence without its subject: callers put the file's name or role before it
// and their own consequence after it. Codes without wording of their own keep their number in the
// text, so the finding still tells them apart.
std::string errorSentence(const RunTimeError& error) {
    switch (error.code()) {
        case ErrorCode::FileNotFound:
            return "cannot be found";
        case ErrorCode::PathNotFound:
            return "cannot be found: a directory on its path is missing";
        case ErrorCode::PermissionDenied:
            return "cannot be read: permission denied";
        case ErrorCode::PathFileAccessError:
            return "cannot be read: it is a directory";
        case ErrorCode::InputPastEndOfFile:
            return "ends too early";
        default:
            return "cannot be read (error " + std::to_string(static_cast<int>(error.code())) + ")";
    }
}

std::string kindName(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::PcBoard:
            return "PCBOARD.SYS";
        case DropFileKind::WildCat:
            return "CALLINFO.BBS (WildCat)";
        case DropFileKind::DorInfo:
            return "DORINFOx.DEF";
        case DropFileKind::Rbbs:
            return "RBBS node file";
        case DropFileKind::Opus:
            return "Opus user record";
        case DropFileKind::Door32:
            return "DOOR32.SYS";
        case DropFileKind::DoorSys:
            return "DOOR.SYS";
        case DropFileKind::None:
            break;
    }
    return "none";
}

bool isWordCharacter(char c) {
    // The cast matters for bytes above 127: where char is signed they would be negative, and
    // isalnum is undefined for such values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// True when `name` stands in `expression` as a whole word.
bool namesWord(const std::string& expression, const std::string& name) {
    // Goes on after a hit inside a longer word. For NAME in "LASTNAME+NAME" the hit at 4 follows a
    // T and is passed over; the one at 9 follows "+" and ends at 13, the end of the text, so the
    // answer is true.
    for (size_t at = expression.find(name); at != std::string::npos;
         at = expression.find(name, at + 1)) {
        const bool before = at == 0 || !isWordCharacter(expression[at - 1]);
        const size_t end = at + name.size();
        const bool after = end >= expression.size() || !isWordCharacter(expression[end]);
        if (before && after) return true;
    }
    return false;
}

// Serves for one check: the findings, field names and door state gather in its members as the
// parts run, and later parts read what earlier ones left. It reads through the caller's
// FileSystem, which must outlive it.
class Checker {
public:
    explicit Checker(FileSystem& files)
        : files_(files),
          platform_{console_, clock_, files, line_, line_, line_},
          door_(platform_) {}

    CheckReport run(std::string_view commandTail);

private:
    void add(FindingLevel level, const std::string& file, size_t line, std::string message) {
        report_.findings.push_back({level, file, line, std::move(message)});
    }
    void problem(const std::string& file, size_t line, std::string message) {
        add(FindingLevel::Problem, file, line, std::move(message));
    }
    void warning(const std::string& file, size_t line, std::string message) {
        add(FindingLevel::Warning, file, line, std::move(message));
    }
    void note(const std::string& file, std::string message) {
        add(FindingLevel::Note, file, 0, std::move(message));
    }

    std::optional<std::string> readText(const std::string& name, const std::string& nameFrom,
                                        size_t lineFrom, const std::string& role);
    bool checkConfig();
    void checkDropFile();
    void checkDatabase();
    void checkFieldTypes(const DefinitionFile& definition, const std::string& definitionName);
    void checkIndexes(const DefinitionFile& definition, const std::string& definitionName);
    void checkTitle();
    void checkSearches();
    void checkScreenFile(const std::string& name, const std::string& from, size_t line,
                         const std::string& role);
    void checkLayoutFile(const std::string& name, const std::string& from, size_t line,
                         const std::string& role);

    FileSystem& files_;
    // Members are built in the order they are declared, so the console, clock and line must stay
    // above platform_, which is made from them, and platform_ above door_.
    HeadlessConsole console_;
    StillClock clock_;
    NoLine line_;
    Platform platform_;
    Door door_;
    CheckReport report_;
    // Item n of TARNWELL.DEF is at n - 1: the port, item 4, is items_[3]. The door's configuration
    // holds the values; these entries add the line each came from, so that a finding can point to
    // it.
    std::array<ConfigItem, 13> items_{};
    // Set once the table has opened. Until then the field count means nothing, and checkLayoutFile
    // does not hold field numbers against it.
    bool databaseOpen_ = false;
    std::vector<std::string> fieldNames_;  // upper-cased, field k at k - 1
};

// The text of a file named by another file, or nothing (reported) when it
// cannot be read.
std::optional<std::string> Checker::readText(const std::string& name, const std::string& nameFrom,
                                             size_t lineFrom, const std::string& role) {
    try {
        return files_.readFile(name);
    } catch (const RunTimeError& error) {
        // The finding goes to the file and line that give the name, not to the file that could not
        // be read.
        problem(nameFrom, lineFrom,
                "the " + role + " " + name + " " + errorSentence(error) +
                    "; a caller meets \"Unable to find/open\" and goes back to the board.");
        return std::nullopt;
    }
}

// Returns false when the configuration cannot be read or is too short, since the other checks take
// their file names from it. Doubtful values are reported but still give true, so that the rest of
// the set-up is checked as well.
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
    try {
        // The file is read in two ways: readConfigItems keeps the text and line of each item for
        // the findings, and readConfig fills door_.config as it does for a caller. Either one may
        // throw on a short file.
        items_ = readConfigItems(content);
        readConfig(door_);
    } catch (const RunTimeError& error) {
        problem(file, 0,
                "The file holds fewer than the 13 items the door reads (the door reports "
                "\"There's an extra line in TARNWELL.DEF\"); every caller goes back to the board.");
        return false;
    }
    const DoorConfig& config = door_.config;
    const std::string port = upperCase(trimBlanks(config.portSetting));
    const bool fossil = config.portSetting.find("/F") != std::string::npos;
    // With /F the port is the first four characters: "COM1/F" gives "COM1", which passes the test
    // for COM and a digit. Without it the whole setting counts, so "COM12" has five characters and
    // fails.
    const std::string portName = fossil ? port.substr(0, 4) : port;
    const bool comName = portName.size() == 4 && portName.rfind("COM", 0) == 0 &&
                         std::isdigit(static_cast<unsigned char>(portName[3])) != 0;
    const bool standardIo = !fossil && config.portSetting == "STDIO";
    // Without /F the setting must already equal its trimmed, upper-cased form: "com1" becomes
    // "COM1", differs from what was written and is reported.
    if (!standardIo && (!comName || (!fossil && port != config.portSetting))) {
        problem(file, items_[3].line,
                "The port \"" + config.portSetting +
                    "\" is not COM0, COM1, COM2, ... in capitals (with /F after it for the "
                    "FOSSIL-style driver) or STDIO; the door cannot open that line.");
    } else if (fossil && portName == "COM0") {
        problem(file, items_[3].line,
                "COM0/F asks the FOSSIL-style driver for port -1, which it refuses; the door logs "
                "\"Error initializing Fossil\" for every caller. Write COM0 for a local door.");
    }
    if (config.topicCount < 1) {
        warning(file, items_[7].line, "The number of topics is 0: no index search is offered.");
    }
    if (numericValue(config.idleMinutes) <= 0) {
        problem(file, items_[10].line,
                "The idle minutes \"" + config.idleMinutes +
                    "\" are not above 0: every caller is logged off at the first prompt.");
    }
    if (config.timeLimitMinutes <= 0) {
        problem(file, items_[11].line,
                "The time limit \"" + items_[11].text +
                    "\" is not above 0: every caller's time is up at once.");
    }
    return true;
}

// Takes the drop file in three steps, each with its own finding: the kind told from the path,
// whether the file can be read, and whether it parses as that kind. A failed step ends this part
// only; run goes on to the database.
void Checker::checkDropFile() {
    const std::string& path = door_.config.dropFilePath;
    DropFileKind kind = DropFileKind::None;
    try {
        kind = detectDropFileKind(path);
    } catch (const RunTimeError&) {
        problem(kConfigFileName, items_[2].line,
                "The drop file path \"" + path +
                    "\" ends in BBS but is shorter than 12 characters, so its kind cannot be "
                    "told; the door logs an error for every caller.");
        return;
    }
    try {
        // The text is thrown away. This read separates a file that cannot be opened from one that
        // opens but fails in readDropFile below, which is reported against the drop file itself.
        files_.readFile(path);
    } catch (const RunTimeError& error) {
        problem(kConfigFileName, items_[2].line,
                "The drop file " + path + " " + errorSentence(error) +
                    " (the board writes it when a caller opens the door; without it the door "
                    "shows \"Unable to find/open\" and returns).");
        return;
    }
    try {
        readDropFile(door_);
    } catch (const RunTimeError& error) {
        problem(path, 0,
                "As a " + kindName(kind) + " this drop file " + errorSentence(error) +
                    "; the door stops at start-up.");
        return;
    }
    // readDropFile has filled the session by now. The notes show what was understood from the
    // file, so that the sysop can compare it with the caller who was on.
    const DoorSession& session = door_.session;
    note(path, "read as " + kindName(kind) + " (told by its name)");
    std::string taken = "caller \"" + trimBlanks(session.userName) + "\", speed \"" +
                        trimBlanks(session.connectSpeed) + "\"";
    if (numericValue(session.connectSpeed) == 0) taken += " (a local log-on)";
    taken += session.graphicsMode == 2 ? ", ANSI colour" : ", plain text";
    if (!session.securityLevel.empty()) taken += ", security " + session.securityLevel;
    if (session.eightBitLine) taken += ", 8-bit line";
    note(path, taken);
    if (trimBlanks(session.userName).empty()) {
        warning(path, 0, "The drop file names no caller.");
    }
    const int minimum = door_.config.minimumSecurity;
    // These two kinds give no security level to compare, so a lowest level above 0 is reported as
    // a problem of the configuration. For other kinds a level that is too low concerns this one
    // caller and is only a note: with a lowest level of 10, a caller with "5" gets the note.
    const bool givesSecurity = kind != DropFileKind::PcBoard && kind != DropFileKind::Rbbs;
    if (minimum > 0 && !givesSecurity) {
        problem(kConfigFileName, items_[12].line,
                "The " + kindName(kind) + " gives no security level, so with a lowest level of " +
                    std::to_string(minimum) + " every caller is refused; write 0.");
    } else if (minimum > 0 && minimum > numericValue(session.securityLevel)) {
        note(path, "this caller would be refused: the lowest security admitted is " +
                       std::to_string(minimum));
    }
}

void Checker::checkFieldTypes(const DefinitionFile& definition, const std::string& definitionName) {
    DbaseLibrary& dbase = door_.dbase;
    const int table = door_.database.tableHandle;
    const int fieldCount = door_.database.fieldCount;
    const auto groupLine = [&](int field) {
        return static_cast<size_t>(field) <= definition.groups.size()
                   ? definition.groups[static_cast<size_t>(field - 1)].line
                   : size_t{1};
    };
    bool memoSeen = false;
    for (int field = 1; field <= fieldCount; ++field) {
        std::string name;
        dbase.FieldName(table, field, name);
        // The name is stored before any of the skips below, so that field k stays at k - 1 even
        // when its type is not checked. checkIndexes later compares these names with upper-cased
        // key expressions.
        fieldNames_.push_back(upperCase(trimBlanks(name)));
        // The keyword field is left out of the general type test; it is held to type C after the
        // loop.
        if (field == definition.keywordField) continue;
        std::string letter;
        if (dbase.FieldInfo(table, field, letter) != 0) continue;
        // The length is tested first, so letter[0] is not looked at when the letter is empty or
        // longer than one character.
        if (letter.size() != 1 || std::string("CNDLM").find(letter[0]) == std::string::npos) {
            problem(definitionName, groupLine(field),
                    "Field " + std::to_string(field) + " (" + name + ") of " +
                        definition.tableName + " has the type letter \"" + letter +
                        "\", which the door does not know: every caller meets error 39, "
                        "logged to ERRORS.DOR.");
            continue;
        }
        // A dBASE table keeps its memo fields in one memo file, so the first memo field settles
        // the matter and a missing file is reported once, not once for each field.
        if (letter == "M" && !memoSeen) {
            memoSeen = true;
            const std::string memo = memoFileName(definition.tableName);
            int handle = 0;
            if (memo.empty() || dbase.OpenMemo(memo, handle) != 0) {
                problem(definitionName, 1,
                        "The table has memo fields but its memo file " +
                            (memo.empty() ? std::string("(the table name has no \".\")") : memo) +
                            " cannot be opened; every caller meets \"Error opening memo "
                            "field\".");
            } else {
                dbase.CloseMemo(handle);
            }
        }
    }
    if (static_cast<int>(definition.groups.size()) != fieldCount) {
        // front() needs at least one group. readDefinitionText throws on a text without one, and
        // checkDatabase then returns before it comes here.
        warning(definitionName, definition.groups.front().line,
                "The file has " + std::to_string(definition.groups.size()) +
                    " field groups for a table of " + std::to_string(fieldCount) +
                    " fields; one group per field is expected.");
    }
    const int keyword = definition.keywordField;
    if (keyword == 0) {
        // Zero stands for no keyword field. The order of the cases matters, because the last one
        // uses the number as an index into fieldNames_ and must not be reached with 0 or a number
        // above the field count.
        note(definitionName, "no field group carries 101: the menu offers no keyword search");
    } else if (keyword > fieldCount) {
        problem(definitionName, groupLine(keyword),
                "The keyword field " + std::to_string(keyword) + " is not a field of " +
                    definition.tableName + " (" + std::to_string(fieldCount) +
                    " fields); a keyword search finds nothing.");
    } else {
        std::string letter;
        dbase.FieldInfo(table, keyword, letter);
        if (letter != "C") {
            warning(definitionName, groupLine(keyword),
                    "The keyword field " + std::to_string(keyword) + " (" +
                        fieldNames_[static_cast<size_t>(keyword - 1)] +
                        ") is not a character field.");
        }
        note(definitionName, "keyword field " + std::to_string(keyword) + " (" +
                                 fieldNames_[static_cast<size_t>(keyword - 1)] + ")");
    }
}

void Checker::checkIndexes(const DefinitionFile& definition, const std::string& definitionName) {
    DbaseLibrary& dbase = door_.dbase;
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        const std::string& name = definition.indexFiles[t];
        const size_t line = t + 2;
        int handle = 0;
        int keyLength = 0;
        const int status = dbase.OpenIndex(name, handle, keyLength);
        if (status != 0) {
            problem(definitionName, line,
                    "The index " + name + " of topic " + std::to_string(t + 1) +
                        " cannot be opened (status " + std::to_string(status) +
                        "); every caller meets \"An error has occured in the opening of the "
                        "first index.\"");
            // Nothing was opened, so there is no handle to close, and the remaining topics are
            // still checked.
            continue;
        }
        std::string expression;
        dbase.IndexExpression(handle, expression);
        const std::string key = upperCase(trimBlanks(expression));
        // Three cases come out of these two tests. With a field NAME, the key "NAME" is the plain
        // field and passes; "UPPER(NAME)" contains it as a word and gets a warning; "TITLE", when
        // no field has that name, is a problem.
        const bool plainField =
            std::find(fieldNames_.begin(), fieldNames_.end(), key) != fieldNames_.end();
        const bool namesField =
            std::any_of(fieldNames_.begin(), fieldNames_.end(),
                        [&](const std::string& f) { return namesWord(key, f); });
        if (!namesField) {
            problem(definitionName, line,
                    "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                        " names no field of " + definition.tableName +
                        ": the index belongs to another table, and its searches show the "
                        "wrong records.");
        } else if (!plainField) {
            warning(definitionName, line,
                    "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                        " is computed: callers must type keys in its form.");
        }
        if (keyLength < 1) {
            problem(definitionName, line, "The index " + name + " has no key length.");
        }
        note(definitionName, "topic " + std::to_string(t + 1) + ": " + name + ", key \"" +
                                 trimBlanks(expression) + "\", key length " +
                                 std::to_string(keyLength));
        // The index was opened just to be looked at; closing it here means that no more than one
        // is open at a time during the loop.
        dbase.CloseIndex(handle);
    }
}

// Opens the table the definition file names and leaves its handle, field count and keyword field
// in door_.database for the checks that follow. Each early return leaves databaseOpen_ false.
void Checker::checkDatabase() {
    const std::string& name = door_.config.definitionFile;
    const std::optional<std::string> text =
        readText(name, kConfigFileName, items_[5].line, "definition file");
    if (!text) return;
    DefinitionFile definition;
    try {
        definition = readDefinitionText(*text, door_.config.topicCount);
    } catch (const RunTimeError&) {
        problem(name, 0,
                "The file ends before the table name, the " +
                    std::to_string(door_.config.topicCount) +
                    " index file names and at least one field group; every caller goes back "
                    "to the board.");
        return;
    }
    DbaseLibrary& dbase = door_.dbase;
    const int status = dbase.OpenTable(definition.tableName, door_.database.tableHandle);
    if (status != 0) {
        problem(name, 1,
                "The table " + definition.tableName + " cannot be opened (status " +
                    std::to_string(status) +
                    "); every caller meets \"An error has occured in the opening of the "
                    "database.\"");
        return;
    }
    double recordCount = 0;
    dbase.TableInfo(door_.database.tableHandle, recordCount, door_.database.fieldCount);
    databaseOpen_ = true;
    // checkSearches counts one more search when this is not 0, so it must be set before that part
    // runs.
    door_.database.keywordField = definition.keywordField;
    note(name, definition.tableName + ": " + std::to_string(static_cast<long>(recordCount)) +
                   " records, " + std::to_string(door_.database.fieldCount) + " fields");
    if (recordCount < 1) warning(name, 1, "The table " + definition.tableName + " is empty.");
    // This call fills fieldNames_, so it has to come before checkIndexes; with an empty list each
    // key expression would seem to name no field.
    checkFieldTypes(definition, name);
    checkIndexes(definition, name);
}

void Checker::checkTitle() {
    const std::string& name = door_.config.titleScreenFile;
    const std::optional<std::string> text =
        readText(name, kConfigFileName, items_[6].line, "title screen file");
    if (!text) return;
    std::vector<std::string> lines;
    try {
        lines = readTitleLines(*text);
    } catch (const RunTimeError&) {
        problem(name, 0, "The title screen file is empty; every caller goes back to the board.");
        return;
    }
    if (lines.size() > static_cast<size_t>(kTitleRows)) {
        // The finding points at the first line that is not shown, one past the last title row.
        warning(name, kTitleRows + 1,
                "Lines after the 22nd are not shown (the file has " + std::to_string(lines.size()) +
                    ").");
    }
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kTitleRows); ++i) {
        // The limit is 79, one less than the screen's width: a line of 79 characters passes and
        // one of 80 is reported. Lines below the last title row are not measured.
        if (lines[i].size() > static_cast<size_t>(kScreenColumns - 1)) {
            warning(name, i + 1,
                    "The line is " + std::to_string(lines[i].size()) +
                        " characters long; a caller's 80-column screen shows 79 of them on "
                        "the line before it wraps.");
        }
    }
}

void Checker::checkScreenFile(const std::string& name, const std::string& from, size_t line,
                              const std::string& role) {
    const std::optional<std::string> text = readText(name, from, line, role);
    if (!text) return;
    std::vector<ScreenItem> items;
    try {
        items = readScreenItems(*text);
    } catch (const RunTimeError&) {
        problem(name, 0,
                "The screen file is empty or ends inside an item (row, column, text); a "
                "caller goes back to the board.");
        return;
    }
    for (const ScreenItem& item : items) {
        if (item.row < 1 || item.row > kScreenRows || item.column < 1 ||
            item.column > kScreenColumns) {
            warning(name, item.line,
                    "Row " + std::to_string(item.row) + ", column " + std::to_string(item.column) +
                        " is off the caller's screen (rows 1 to 24, columns 1 to 80).");
        } else if (item.column + static_cast<long>(item.text.size()) - 1 > kScreenColumns) {
            warning(name, item.line,
                    "The text runs past column 80 and wraps on the caller's screen.");
        }
    }
}

void Checker::checkLayoutFile(const std::string& name, const std::string& from, size_t line,
                              const std::string& role) {
    const std::optional<std::string> text = readText(name, from, line, role);
    if (!text) return;
    std::vector<LayoutEntry> entries;
    try {
        entries = readLayoutEntries(*text);
    } catch (const RunTimeError&) {
        problem(name, 0,
                "The layout file ends inside an entry (field, row, column, label); a caller "
                "goes back to the board when a record is shown.");
        return;
    }
    if (entries.empty()) warning(name, 0, "The layout file has no entries: records show nothing.");
    const int fieldCount = door_.database.fieldCount;
    for (const LayoutEntry& entry : entries) {
        // Without an open table only negative numbers are reported, because there is no field
        // count to compare with. Field 0 passes as an entry that belongs to no field.
        if (entry.field < 0 || (databaseOpen_ && entry.field > fieldCount)) {
            problem(name, entry.line,
                    "Field " + std::to_string(entry.field) + " is not a field of the table (" +
                        std::to_string(fieldCount) +
                        " fields): its label shows alone and, as the last field, every record "
                        "ends on \"Sorry that record was not found.\"");
            // An entry with a wrong field gets this finding alone; its place on the screen is not
            // checked.
            continue;
        }
        // Entries with field 0 may go down to row 24, the last one above the status line, while
        // those that show a field must stay within the record's rows.
        const int lastRow = entry.field == 0 ? kScreenRows : kLastRecordRow;
        if (entry.row < 1 || entry.row > lastRow || entry.column < 1 ||
            entry.column > kLastTextColumn) {
            warning(name, entry.line,
                    "Row " + std::to_string(entry.row) + ", column " +
                        std::to_string(entry.column) +
                        " is outside the record's part of the "
                        "screen (rows 1 to 22, columns 1 to 77).");
        }
    }
}

void Checker::checkSearches() {
    const DoorConfig& config = door_.config;
    // Topics and the keyword search count alike: three topics and a keyword field make four
    // searches. The number decides whether there is a menu, and so which files are needed.
    const int searchCount = config.topicCount + (door_.database.keywordField != 0 ? 1 : 0);
    if (searchCount == 0) {
        problem(kConfigFileName, items_[7].line,
                "There is no search at all (no topic and no keyword field).");
        return;
    }
    if (searchCount == 1 && config.topicCount == 0) {
        // Without a menu the answer is search 0, which seeks in the first
        // topic's index; the keyword search is never chosen.
        problem(kConfigFileName, items_[7].line,
                "With no topic the menu is skipped and the door seeks in no index: the keyword "
                "search cannot be reached, and every search ends on \"Sorry that record was "
                "not found.\"");
    }
    // The case of a lone keyword search, reported just above, comes here too, so that its files
    // are checked all the same.
    if (searchCount == 1) {
        // No menu: the only search uses the menu's screen and layout files.
        checkScreenFile(config.menuScreenFile, kConfigFileName, items_[8].line, "screen file");
        checkLayoutFile(config.layoutFile, kConfigFileName, items_[9].line, "layout file");
        return;
    }
    checkScreenFile(config.menuScreenFile, kConfigFileName, items_[8].line, "menu screen file");
    // Each answer has a screen file and a layout file of its own, named from the configured ones
    // by searchFileName. Two topics and a keyword field give three of each, seven files with the
    // menu screen.
    for (int search = 1; search <= searchCount; ++search) {
        const std::string answer = std::to_string(search);
        const std::string role = "screen file of search " + answer;
        checkScreenFile(searchFileName(config.menuScreenFile, answer), kConfigFileName,
                        items_[8].line, role);
        checkLayoutFile(searchFileName(config.layoutFile, answer), kConfigFileName, items_[9].line,
                        "layout file of search " + answer);
    }
}

CheckReport Checker::run(std::string_view commandTail) {
    // The switches are taken in before the configuration is read, the same order as in runDoor.
    // The parts after checkConfig return nothing: what they find wrong is in report_, and the next
    // part runs regardless.
    parseCommandLine(door_, commandTail);
    if (!checkConfig()) return report_;
    checkDropFile();
    checkDatabase();
    checkTitle();
    checkSearches();
    return report_;
}

}  // namespace

int CheckReport::count(FindingLevel level) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const CheckFinding& f) { return f.level == level; }));
}

CheckReport checkConfiguration(FileSystem& files, std::string_view commandTail) {
    // A new Checker for each call, so no finding or open state carries over from an earlier check.
    Checker checker(files);
    return checker.run(commandTail);
}

std::string formatReport(const CheckReport& report) {
    std::string out;
    for (const CheckFinding& finding : report.findings) {
        out += finding.file;
        if (finding.line > 0) out += ":" + std::to_string(finding.line);
        out += ": ";
        if (finding.level == FindingLevel::Warning) out += "warning: ";
        if (finding.level == FindingLevel::Note) out += "note: ";
        out += finding.message + "\n";
    }
    const int problems = report.count(FindingLevel::Problem);
    const int warnings = report.count(FindingLevel::Warning);
    const std::string warningText =
        std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // Problems alone decide the verdict. Warnings are counted in both endings but do not keep a
    // set-up from being called ready, and notes are not counted at all.
    if (problems == 0) {
        out += "tarnwell-check: ready for callers (" + warningText + ").\n";
    } else {
        out += "tarnwell-check: " + std::to_string(problems) +
               (problems == 1 ? " problem" : " problems") + " would fail a caller (" + warningText +
               ").\n";
    }
    return out;
}

}  // namespace tarnwell
