// The table the definition file names, its memo file and its indexes.
#include <algorithm>
#include <cctype>

#include "browser/database_setup.h"
#include "check/checker.h"
#include "common/basic_text.h"
#include "dbase/build_stamp.h"
#include "dbase/dbase_status.h"
#include "dbase/table_header.h"

namespace tarnwell {

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// True when `name` stands in `expression` as a whole word.
bool namesWord(const std::string& expression, const std::string& name) {
    // The search goes on one character after a failed match, so a later whole word is still found:
    // LAST in LASTNAME+LAST fails at 0, where N follows, and matches at 9.
    for (size_t at = expression.find(name); at != std::string::npos;
         at = expression.find(name, at + 1)) {
        const bool before = at == 0 || !isWordCharacter(expression[at - 1]);
        const size_t end = at + name.size();
        const bool after = end >= expression.size() || !isWordCharacter(expression[end]);
        if (before && after) return true;
    }
    return false;
}

}  // namespace

// DOS errors and dBASE statuses arrive in the same number, so one switch serves both tables and
// indexes. The result follows the file's name in the message; an unlisted status is shown by its
// number.
std::string openFailureSentence(int status) {
    switch (status) {
        case dos_error::kFileNotFound:
            return "is not there";
        case dos_error::kPathNotFound:
            return "is not there: a directory on its path is missing";
        case dos_error::kAccessDenied:
            return "cannot be read: permission denied, or it is not a regular file";
        case dos_error::kTooManyOpenFiles:
            return "cannot be opened: too many files are open";
        case dbase_status::kNotATable:
            return "is not a dBASE III table";
        case dbase_status::kNotAnIndex:
            return "is not a dBASE III index";
        default:
            return "cannot be opened (status " + std::to_string(status) + ")";
    }
}

// Besides judging the fields, this fills fieldNames_, which checkIndexes needs to recognise key
// expressions. The table must be open and fieldCount_ set before the call.
void Checker::checkFieldTypes(const DefinitionFile& definition, const std::string& definitionName) {
    DbaseLibrary& dbase = dbase_;
    const int table = tableHandle_;
    const int fieldCount = fieldCount_;
    const auto groupLine = [&](int field) {
        return static_cast<size_t>(field) <= definition.groups.size()
                   ? definition.groups[static_cast<size_t>(field - 1)].line
                   : size_t{1};
    };
    bool memoSeen = false;
    for (int field = 1; field <= fieldCount; ++field) {
        std::string name;
        dbase.FieldName(table, field, name);
        // Pushed before any `continue`, so that the name of field n stands at n - 1 even when the
        // rest of the loop is skipped. Upper case and trimmed is also the form checkIndexes gives
        // the key expression.
        fieldNames_.push_back(upperCase(trimBlanks(name)));
        // The keyword field is left out of the type test here and judged after the loop, where it
        // should be of type C.
        if (field == definition.keywordField) continue;
        std::string letter;
        if (dbase.FieldInfo(table, field, letter) != 0) continue;
        if (letter.size() != 1 || std::string("CNDLM").find(letter[0]) == std::string::npos) {
            problem(definitionName, groupLine(field),
                    "Field " + std::to_string(field) + " (" + name + ") of " +
                        definition.tableName + " has the type letter \"" + letter +
                        "\", which the door does not know: every caller meets error 39, "
                        "logged to ERRORS.DOR.");
            continue;
        }
        // One memo file serves the whole table, so it is tried at the first memo field only; a
        // table with three memo fields gets at most one such problem.
        if (letter == "M" && !memoSeen) {
            memoSeen = true;
            const std::string memo = memoFileName(definition.tableName);
            int handle = 0;
            // An empty name means that none could be formed from the table's name, and the message
            // then says so instead of naming a file.
            if (memo.empty() || dbase.OpenMemo(memo, handle) != 0) {
                problem(definitionName, 1,
                        "The table has memo fields but its memo file " +
                            (memo.empty() ? std::string("(the table name has no \".\")") : memo) +
                            " cannot be opened; every caller meets \"Error opening memo "
                            "field\".");
            } else {
                // Opened only to learn that it can be; nothing is read from it.
                dbase.CloseMemo(handle);
            }
        }
    }
    // Too few groups and too many are both reported, on the line of the first group.
    if (static_cast<int>(definition.groups.size()) != fieldCount) {
        warning(definitionName, definition.groups.front().line,
                "The file has " + std::to_string(definition.groups.size()) +
                    " field groups for a table of " + std::to_string(fieldCount) +
                    " fields; one group per field is expected.");
    }
    // The order of these tests guards the look-up below: 0 means no keyword field, a number above
    // fieldCount is reported, and what is left can index fieldNames_ at keyword - 1.
    const int keyword = definition.keywordField;
    if (keyword == 0) {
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

// Takes the indexes in topic order and reports each on its own line of the definition file. Must
// run after checkFieldTypes, whose names decide whether a key belongs to this table, and after
// tableName_ is set, for the build stamps.
void Checker::checkIndexes(const DefinitionFile& definition, const std::string& definitionName) {
    DbaseLibrary& dbase = dbase_;
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        const std::string& name = definition.indexFiles[t];
        const size_t line = t + 2;
        int handle = 0;
        int keyLength = 0;
        const int status = dbase.OpenIndex(name, handle, keyLength);
        if (status != 0) {
            problem(definitionName, line,
                    "The index " + name + " of topic " + std::to_string(t + 1) + " " +
                        openFailureSentence(status) +
                        "; every caller meets \"An error has occured in the opening of the "
                        "first index.\"" +
                        (status == dos_error::kFileNotFound
                             ? " Put it beside the table, or correct its name on this line."
                             : ""));
            // There is no open handle to read or close, so the remaining topics go on without this
            // one.
            continue;
        }
        std::string expression;
        dbase.IndexExpression(handle, expression);
        const std::string key = upperCase(trimBlanks(expression));
        // Two degrees of match: a plain key is exactly a field name, while a computed one only has
        // a field name in it as a whole word. With a field LAST, the key LAST is plain and
        // UPPER(LAST) is computed, which earns a warning; a key with neither is a problem.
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
        const std::string tableStamp =
            readBuildStamp(files_, tableName_, DatabaseFileKind::Table);
        const std::string indexStamp = readBuildStamp(files_, name, DatabaseFileKind::Index);
        // Stamps are compared only when both files yield one; with either empty there is nothing
        // to set against the other, and no finding is made.
        if (!tableStamp.empty() && !indexStamp.empty() && tableStamp != indexStamp) {
            problem(definitionName, line,
                    "The index " + name + " was written by another run of tarnwell-makedb "
                    "than the table " + definition.tableName +
                        " (their build stamps differ): the door takes it for a database being "
                        "rebuilt, tries again for a third of a second, then tells every caller "
                        "that the database cannot be opened. Rebuild the table with --index for "
                        "each of its indexes.");
        }
        note(definitionName, "topic " + std::to_string(t + 1) + ": " + name + ", key \"" +
                                 trimBlanks(expression) + "\", key length " +
                                 std::to_string(keyLength));
        // A key that names no field has already been reported as belonging to another table, so
        // comparing its entries with these records would only add mismatches that follow from
        // that.
        if (namesField) {
            checkIndexMatchesTable(definitionName, line, static_cast<int>(t + 1), name, handle,
                                   keyLength);
        }
        // Closed last, because the entry check walks the index through this same handle.
        dbase.CloseIndex(handle);
    }
}

// Compares the record count in the table's header with the records the file really holds. When the
// counts cannot be read it adds no finding, and a file that holds more than promised passes. With
// 100 promised and 97 held, records 98 to 100 are named as missing.
void Checker::checkTableLength(const std::string& definitionName) {
    TableHeaderCounts counts;
    if (readTableHeaderCounts(files_, tableName_, counts) != 0) return;
    if (counts.held >= counts.promised) return;
    problem(definitionName, 1,
            "The table " + tableName_ + " is cut short: its header promises " +
                std::to_string(counts.promised) + " records but the file holds " +
                std::to_string(counts.held) + "; records " + std::to_string(counts.held + 1) +
                " to " + std::to_string(counts.promised) +
                " are missing. A caller whose keyword search or index entry reaches them ends "
                "the visit (error 101, a damaged database, in ERRORS.DOR). Copy the whole table "
                "again (or make it again with tarnwell-makedb), and its indexes with it.");
}

// Reads the definition file, opens the table it names, then checks length, fields and indexes in
// that order. Each of the three early failures (file unread, file too short, table not opened) is
// reported and ends the check, since the later steps need what it would have given. The table is
// not closed here: its handle stays in tableHandle_.
void Checker::checkDatabase() {
    const std::string& name = config_.definitionFile;
    // items_ counts from 0, so a definition file that cannot be read is reported at the line of
    // item 6 of the configuration.
    const std::optional<std::string> text =
        readText(name, kConfigFileName, items_[5].line, "definition file");
    if (!text) return;
    DefinitionFile definition;
    try {
        definition = readDefinitionText(*text, config_.topicCount);
    } catch (const RunTimeError&) {
        problem(name, 0,
                "The file ends before the table name, the " + std::to_string(config_.topicCount) +
                    " index file names and at least one field group; every caller goes back "
                    "to the board.");
        return;
    }
    DbaseLibrary& dbase = dbase_;
    const int status = dbase.OpenTable(definition.tableName, tableHandle_);
    if (status != 0) {
        problem(name, 1,
                "The table " + definition.tableName + " " + openFailureSentence(status) +
                    "; every caller meets \"An error has occured in the opening of the "
                    "database.\"");
        return;
    }
    double recordCount = 0;
    dbase.TableInfo(tableHandle_, recordCount, fieldCount_);
    // The helpers called below take the table's name and counts from these members, not from
    // parameters, so they are set first. databaseOpen_ becomes true only when the table has been
    // opened.
    tableName_ = definition.tableName;
    recordCount_ = recordCount;
    databaseOpen_ = true;
    keywordField_ = definition.keywordField;
    note(name, definition.tableName + ": " + std::to_string(static_cast<long>(recordCount)) +
                   " records, " + std::to_string(fieldCount_) + " fields");
    checkTableLength(name);
    if (recordCount < 1) warning(name, 1, "The table " + definition.tableName + " is empty.");
    // Before checkIndexes, which would find fieldNames_ empty and report each index as naming no
    // field of the table.
    checkFieldTypes(definition, name);
    checkIndexes(definition, name);
}

}  // namespace tarnwell
