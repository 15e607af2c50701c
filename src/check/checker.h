// The checker behind checkConfiguration: what it has read so far, and one
// member function per thing it checks. Each file of this folder holds the
// checks of one part of the door directory.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/configuration_check.h"
#include "common/run_time_error.h"
#include "dbase/dbase_library.h"
#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "doorfiles/definition_file.h"
#include "doorfiles/door_config.h"
#include "doorfiles/layout_file.h"
#include "doorfiles/line_plan.h"
#include "doorfiles/screen_items.h"
#include "dropfile/drop_file_kind.h"
#include "dropfile/drop_file_reader.h"
#include "files/files.h"

namespace tarnwell {

// What a caller meets when a file cannot be read, as a sentence's end:
// "cannot be found", "ends too early", ...
std::string errorSentence(const RunTimeError& error);

// What a failed dBASE open means, as a sentence's end: "is not there", "is
// not a dBASE III index", ...
std::string openFailureSentence(int status);

// Quotes in the sysop's text files: a quoted text runs to the next double
// quote, across line ends, or to the end of the file.
// The number of line ends inside a text as read (CR LF counts once).
size_t lineEndsIn(const std::string& text);
// True when the first double quote from line `line` (from 1) of `content` on
// has no second one after it before the file's end (or its Ctrl-Z).
bool quoteRunsToEnd(const std::string& content, size_t line);
// The first line of `content` holding an odd number of double quotes, or 0.
size_t lineWithUnclosedQuote(const std::string& content);

class Checker {
public:
    Checker(FileSystem& files, CheckOptions options)
        : files_(files), dbase_(files), options_(std::move(options)) {}

    CheckReport run();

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
    void note(const std::string& file, size_t line, std::string message) {
        add(FindingLevel::Note, file, line, std::move(message));
    }

    // openFailureSentence, or for a file not found because a folder on its
    // path cannot be listed, what the sysop should do about it. `opened` is
    // the name the door opens, `written` the one the sysop wrote.
    std::string notFoundSentence(int status, const std::string& opened,
                                 const std::string& written);
    // The text of a file named by another file, or nothing (reported) when
    // it cannot be read.
    std::optional<std::string> readText(const std::string& name, const std::string& nameFrom,
                                        size_t lineFrom, const std::string& role);

    // TARNWELL.DEF and the drop file (startup_files_check.cpp).
    bool checkConfig();
    void checkConfigLayout(const std::string& content);
    void checkDropFile();
    // The drop file's kind as its name tells it; false (reported against
    // `where`, `line`) when the name cannot tell one.
    bool dropFileKindByName(const std::string& name, const std::string& where, size_t line,
                            DropFileKind& kind);
    // The caller's line as the door plans it from item 4, the command line
    // and, once read, the drop file's facts (startup_files_check.cpp).
    LinePlan callerLinePlan() const;
    // The serial device the door would open for a caller (com_device_check.cpp).
    void checkComDevice();
    // The table, its memo file and its indexes (database_check.cpp).
    void checkDatabase();
    void checkFieldTypes(const DefinitionFile& definition, const std::string& definitionName);
    void checkIndexes(const DefinitionFile& definition, const std::string& definitionName);
    void checkTableLength(const std::string& definitionName);
    // An index beside the table that no topic names.
    void checkUnusedIndexes(const DefinitionFile& definition, const std::string& definitionName);
    // Every entry of an open index against its record (index_match_check.cpp).
    void checkIndexMatchesTable(const std::string& definitionName, size_t line, int topic,
                                const std::string& indexName, int handle, int keyLength);
    // The title, screen and layout files (screens_check.cpp).
    void checkTitle();
    void checkSearches();
    void checkScreenFile(const std::string& name, const std::string& from, size_t line,
                         const std::string& role, bool menu = false);
    void checkLayoutFile(const std::string& name, const std::string& from, size_t line,
                         const std::string& role);
    // The menu's entries written "k.  by NAME" or "k.  Keyword search (NAME)"
    // against the searches the door offers.
    void checkMenuEntries(const std::string& name, const std::vector<ScreenItem>& items);
    // A label that names a field of the table other than the one its entry shows.
    void checkLayoutLabel(const std::string& name, const LayoutEntry& entry);
    // A warning for an item of `name` starting on `line` whose quoted text
    // `text` runs past its line; `last` when it is the file's last item.
    // False when it does: the items after it are not what the sysop wrote.
    bool checkQuote(const std::string& name, const std::string& content, size_t line,
                    const std::string& text, bool last, const std::string& what);

    FileSystem& files_;
    DbaseLibrary dbase_;
    CheckOptions options_;
    CheckReport report_;
    CommandLine commandLine_;
    DoorConfig config_;
    std::string dropFilePath_;  // the one /D= names, else item 3 (dropFilePathOf)
    std::array<ConfigItem, 13> items_{};
    Caller caller_;
    DropFileLine callerLine_;
    bool callerRead_ = false;  // a drop file was read into caller_ and callerLine_
    int tableHandle_ = 0;
    std::string tableName_;       // as the door opens it
    std::string shownTableName_;  // as the definition file writes it
    double recordCount_ = 0;
    int fieldCount_ = 0;
    int keywordField_ = 0;
    bool databaseOpen_ = false;
    bool topicsUnread_ = false;  // item 8 is no number: the database is not checked
    std::vector<std::string> fieldNames_;  // upper-cased, field k at k - 1
    std::vector<std::string> topicKeys_;   // topic t's key expression at t - 1, upper-cased
};

}  // namespace tarnwell
