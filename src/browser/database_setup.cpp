#include "browser/database_setup.h"

#include <algorithm>
#include <utility>

#include "common/basic_text.h"
#include "common/text_reader.h"
#include "common/time_of_day.h"
#include "errors/exits.h"
#include "common/run_time_error.h"
#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {


bool callerAdmitted(const Door& door) {
    const int minimum = door.config.minimumSecurity;
    return !(minimum > 0 && minimum > numericValue(door.session.caller.securityLevel));
}

[[noreturn]] void refuseCaller(Door& door) {
    decideVisitEnd(door, VisitEnd::Refused);
    clearScreen(door);
    printLine(door, "I am sorry, but you don't have the access to view this door.");
    pauseSeconds(door, 2);
    returnToBoard(door);
}

// The sysop learns, once the visit is over, which file of the database
// could not be opened and why; the caller and the screens get the message.
void reportOpenFailure(Door& door, std::string_view message, std::string cause) {
    door.trap.report = std::string(message);
    door.trap.cause = std::move(cause);
}

void reportOpenFailure(Door& door, std::string_view message) {
    reportOpenFailure(door, message, door.dbase.openFailure());
}

// Tells the caller that the database cannot be opened and ends the visit;
// the sysop's report gives the message and the cause.
[[noreturn]] void openFailureExit(Door& door, std::string_view message, std::string cause) {
    reportOpenFailure(door, message, std::move(cause));
    printLine(door, message);
    printLine(door, "Please notify the SYSOP.");
    pauseSeconds(door, 3);
    returnToBoard(door);
}

[[noreturn]] void openFailureExit(Door& door, std::string_view message) {
    openFailureExit(door, message, door.dbase.openFailure());
}

// Reads the definition file: the table name, one index file per topic, then
// field groups of three numbers up to the end of the file. Groups beyond the
// 75 of the field table are read and not used. Returns the table name.
std::string readDefinitionFile(Door& door) {
    const std::string& name = door.config.definitionFile;
    door.session.currentFile = name;
    const DefinitionFile definition =
        readDefinitionText(door.platform.files.readFile(name), door.config.topicCount);
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        door.topics[topic].indexFile = definition.indexFiles[static_cast<size_t>(topic - 1)];
    }
    door.database.keywordField = definition.keywordField;
    const size_t kept = std::min(definition.groups.size(), static_cast<size_t>(kMaxFields));
    for (size_t k = 0; k < kept; ++k) door.fields.typeCode[k + 1] = definition.groups[k].typeCode;
    return definition.tableName;
}

[[noreturn]] void memoOpenFailure(Door& door) {
    reportOpenFailure(door, "Error opening memo field.  Please inform the SysOp.");
    localLine(door, "Error opening memo field.  Please inform the SysOp.");
    pauseSeconds(door, 3);
    returnToBoard(door);
}

void openMemoFile(Door& door, const std::string& tableName) {
    door.database.memoOpen = true;
    door.database.memoFile = memoFileName(tableName);
    if (door.dbase.OpenMemo(door.database.memoFile, door.database.memoHandle) != 0) {
        memoOpenFailure(door);
    }
}

// The type of every field but the keyword field; the memo file opens with
// the first memo field. Fields beyond the 75 of the field table are still
// checked, but their codes are not kept.
void readFieldTypes(Door& door, const std::string& tableName) {
    bool memoSeen = false;
    for (int field = 1; field <= door.database.fieldCount; ++field) {
        if (field == door.database.keywordField) continue;
        std::string letter;
        const int status = door.dbase.FieldInfo(door.database.tableHandle, field, letter);
        if (status != 0) {
            localLine(door, "Status - " + numberItem(status));
            continue;
        }
        const FieldType typeCode = fieldTypeOf(letter);
        if (field <= kMaxFields) door.fields.typeCode[field] = typeCode;
        if (typeCode == FieldType::Memo && !memoSeen) {
            memoSeen = true;
            openMemoFile(door, tableName);
        }
    }
}

void openIndexes(Door& door) {
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        Topic& entry = door.topics[topic];
        entry.indexFile = upperCase(trimBlanks(entry.indexFile));
        if (door.dbase.OpenIndex(entry.indexFile, entry.indexHandle, entry.keyLength) != 0) {
            openFailureExit(door, "An error has occured in the opening of the first index.");
        }
    }
}

// The build stamps of the database's files as the door opened them (see
// format.h): each read from the file open, not by its name again.
struct BuildStamps {
    std::string table, memo;
    std::vector<std::string> indexes;
};

BuildStamps openedStamps(Door& door) {
    DbaseLibrary& dbase = door.dbase;
    BuildStamps stamps;
    dbase.BuildStamp(door.database.tableHandle, stamps.table);
    if (door.database.memoOpen) dbase.BuildStamp(door.database.memoHandle, stamps.memo);
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        std::string stamp;
        dbase.BuildStamp(door.topics[topic].indexHandle, stamp);
        stamps.indexes.push_back(std::move(stamp));
    }
    return stamps;
}

// Whether each name still leads to the very file the door opened under it
// (its device and inode): a build renames its files into place one after the
// other, so a name that leads to another file now was renamed over while the
// door opened the set.
bool namesLeadToOpenFiles(Door& door) {
    DbaseLibrary& dbase = door.dbase;
    const DatabaseSession& database = door.database;
    bool all = true;
    const auto check = [&](int handle, const std::string& name) {
        bool same = true;
        dbase.NamesOpenFile(handle, name, same);
        all = all && same;
    };
    check(database.tableHandle, database.tableFile);
    if (database.memoOpen) check(database.memoHandle, database.memoFile);
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        check(door.topics[topic].indexHandle, door.topics[topic].indexFile);
    }
    return all;
}

// Whether the files opened are of one build: every stamp there is must be
// the same, since each build makes a stamp of its own. Files without a
// stamp (other writers) are taken as they are.
bool oneBuild(const BuildStamps& stamps) {
    std::string seen;
    const auto agrees = [&seen](const std::string& stamp) {
        if (stamp.empty()) return true;
        if (seen.empty()) seen = stamp;
        return stamp == seen;
    };
    if (!agrees(stamps.table) || !agrees(stamps.memo)) return false;
    return std::all_of(stamps.indexes.begin(), stamps.indexes.end(), agrees);
}

void openDatabaseFiles(Door& door, const std::string& tableName) {
    DatabaseSession& database = door.database;
    DbaseLibrary& dbase = door.dbase;
    database.tableFile = tableName;
    if (dbase.OpenTable(tableName, database.tableHandle) != 0) {
        openFailureExit(door, "An error has occured in the opening of the database.");
    }
    double recordCount = 0;
    if (dbase.TableInfo(database.tableHandle, recordCount, database.fieldCount) != 0) {
        openFailureExit(door, "An error has occured in the opening of the database.");
    }
    readFieldTypes(door, tableName);
    openIndexes(door);
}

void closeDatabaseFiles(Door& door) {
    DatabaseSession& database = door.database;
    door.dbase.CloseTable(database.tableHandle);
    if (database.memoOpen) door.dbase.CloseMemo(database.memoHandle);
    database.memoOpen = false;
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        door.dbase.CloseIndex(door.topics[topic].indexHandle);
    }
}

// A build renames its files into place one after the other, within a few
// milliseconds: a door that opened some files before the renames and some
// after tries again after a pause, a few times. A set that is still mixed
// then (a build stopped between two renames, an index left from an earlier
// build) is never served: a record of one build shown with the memo text or
// the index of another is a wrong answer.
constexpr int kOpenTries = 4;
constexpr long kTicksBetweenTries = 2;

std::string stampText(const std::string& stamp) {
    static const char digits[] = "0123456789abcdef";
    if (stamp.empty()) return "none";
    std::string text;
    for (const char byte : stamp) {
        text += digits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        text += digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return text;
}

// For the sysop: each file with the stamp of the file opened, and whether a
// name was renamed over while the door opened the files.
std::string mixedSetReport(Door& door, const BuildStamps& stamps, bool namesHeld) {
    std::vector<std::pair<std::string, const std::string*>> files;
    files.emplace_back(door.database.tableFile, &stamps.table);
    if (door.database.memoOpen) files.emplace_back(door.database.memoFile, &stamps.memo);
    for (int topic = 1; topic <= door.config.topicCount; ++topic) {
        files.emplace_back(door.topics[topic].indexFile, &stamps.indexes[size_t(topic - 1)]);
    }
    std::string report = "the database files are of different builds (a build stopped between "
                         "two renames, or a file left from another build):";
    for (size_t i = 0; i < files.size(); ++i) {
        report += (i == 0 ? " " : ", ") + files[i].first + " build " + stampText(*files[i].second);
    }
    if (!namesHeld) report += "; files were renamed into place while the door opened them";
    return report;
}

}  // namespace

Screen openDatabase(Door& door) {
    if (!callerAdmitted(door)) refuseCaller(door);
    const size_t topicEntries = static_cast<size_t>(std::max(door.config.topicCount, 0)) + 1;
    if (door.topics.size() < topicEntries) door.topics.resize(topicEntries);

    const std::string tableName = readDefinitionFile(door);
    DatabaseSession& database = door.database;
    DbaseLibrary& dbase = door.dbase;
    // Each file is opened once a try; its stamp is read from the file open.
    for (int tries = 1;; ++tries) {
        openDatabaseFiles(door, tableName);
        const BuildStamps stamps = openedStamps(door);
        const bool namesHeld = namesLeadToOpenFiles(door);
        const bool sameBuild = oneBuild(stamps);
        // The last try serves a set of one build even while names still
        // change: what the door holds is whole.
        if (sameBuild && (namesHeld || tries == kOpenTries)) break;
        if (tries == kOpenTries) {
            openFailureExit(door, "An error has occured in the opening of the database.",
                            mixedSetReport(door, stamps, namesHeld));
        }
        closeDatabaseFiles(door);
        sendGathered(door);
        door.platform.clock.pauseTicks(kTicksBetweenTries);
    }
    int fieldCount = 0;
    if (dbase.TableInfo(database.tableHandle, database.recordCount, fieldCount) != 0) {
        openFailureExit(door,
                        "An error has occured during the initial status check of the database.");
    }
    return Screen::TitleScreen;
}

}  // namespace tarnwell
