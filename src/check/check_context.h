// What the checks of the door directory share: the files, the dBASE engine,
// the options and the command line, and a record of what each check read
// that the later ones judge by. Each file of this folder checks one part of
// the door directory with a function over this context; a check writes only
// its own record and returns its findings, in the order it made them.
#pragma once

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/configuration_check.h"
#include "dbase/dbase_library.h"
#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "doorfiles/door_config.h"
#include "doorfiles/line_plan.h"
#include "dropfile/caller.h"
#include "dropfile/drop_file_kind.h"
#include "dropfile/drop_file_reader.h"
#include "files/files.h"

namespace tarnwell {

// The findings of one check, in the order it made them.
struct Findings {
    std::vector<CheckFinding> list;

    void problem(std::string file, size_t line, std::string message) {
        list.push_back({FindingLevel::Problem, std::move(file), line, std::move(message)});
    }
    void warning(std::string file, size_t line, std::string message) {
        list.push_back({FindingLevel::Warning, std::move(file), line, std::move(message)});
    }
    void note(std::string file, size_t line, std::string message) {
        list.push_back({FindingLevel::Note, std::move(file), line, std::move(message)});
    }
    // A note on the file as a whole.
    void note(std::string file, std::string message) {
        note(std::move(file), 0, std::move(message));
    }
    // Another check's findings after these.
    void add(Findings more) {
        list.insert(list.end(), std::make_move_iterator(more.list.begin()),
                    std::make_move_iterator(more.list.end()));
    }
};

// TARNWELL.DEF as read; set by checkConfigFile once its 13 items are read.
struct ConfigRead {
    std::array<ConfigItem, 13> items{};  // as written, with their lines
    DoorConfig config;                   // as the door takes them; never changed
    // Item 8, the number of topics, is written as a number. When it is not,
    // the definition file, the table and the searches are not checked.
    bool topicsReadable = true;
};

// The drop file as read; set by checkDropFile when its reader took it.
struct DropFileRead {
    DropFileKind kind = DropFileKind::None;
    Caller caller;
    DropFileLine line;
};

// The table as read; set by checkDatabase once the table is open.
struct DatabaseRead {
    std::string tableName;       // as the door opens it
    std::string shownTableName;  // as the definition file writes it
    double recordCount = 0;
    int fieldCount = 0;
    int keywordField = 0;                 // the definition file's, from 1; 0 for none
    std::vector<std::string> fieldNames;  // upper-cased, field k at k - 1
    // Topic t's key expression at t - 1, upper-cased; empty for an index
    // that could not be opened.
    std::vector<std::string> topicKeys;
};

struct CheckContext {
    FileSystem& files;
    DbaseLibrary& dbase;
    const CheckOptions& options;
    CommandLine switches;  // options.commandTail, read once
    std::optional<ConfigRead> config;
    std::optional<DropFileRead> dropFile;
    std::optional<DatabaseRead> database;

    // The caller's line as the door plans it from item 4, the command line
    // and, once read, the drop file's facts. Needs the configuration.
    LinePlan plan() const;
    // The drop file the door reads: the one /D= names, else item 3. Needs
    // the configuration.
    std::string dropFilePath() const;
    // The line item `number` (from 1) of TARNWELL.DEF starts on. Needs the
    // configuration.
    size_t itemLine(size_t number) const { return config->items[number - 1].line; }
};

}  // namespace tarnwell
