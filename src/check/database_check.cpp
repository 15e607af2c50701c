// The table the definition file names, its memo file and its indexes.
#include <algorithm>
#include <cctype>

#include "doorfiles/definition_file.h"
#include "check/checker.h"
#include "common/basic_text.h"
#include "dbase/build_stamp.h"
#include "dbase/dbase_status.h"
#include "dbase/key_expression.h"
#include "dbase/table_header.h"

namespace tarnwell {

namespace {

// The first `count` lines of `text` trimmed of blanks, as written (empty
// ones past its end).
std::vector<std::string> writtenLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < count && start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(trimBlanks(text.substr(start, end - start)));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    lines.resize(count);
    return lines;
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// True when `name` stands in `expression` as a whole word.
bool namesWord(const std::string& expression, const std::string& name) {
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

std::string Checker::notFoundSentence(int status, const std::string& opened,
                                     const std::string& written) {
    if ((status != dos_error::kFileNotFound && status != dos_error::kPathNotFound) ||
        !options_.unlistableFolder) {
        return openFailureSentence(status);
    }
    const std::string folder = options_.unlistableFolder(opened);
    if (folder.empty()) return openFailureSentence(status);
    std::string sentence = "cannot be found: the folder " + folder +
                           " cannot be listed (its permissions let a program in but not read "
                           "its names, as mode 711 does), so the door cannot look for " + opened +
                           " in another case";
    std::unique_ptr<RandomAccessFile> file;
    if (written != opened && files_.openForReading(written, file) == 0) {
        sentence += "; " + written + " is there, but the door looks for " + opened +
                    " (it upper-cases the names of the definition file). Let the board's user "
                    "list the folder (chmod a+r " + folder + "), or give the file its name in "
                    "capitals";
    } else {
        sentence += ". Let the board's user list the folder (chmod a+r " + folder + ")";
    }
    return sentence;
}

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
        fieldNames_.push_back(upperCase(trimBlanks(name)));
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
        if (letter == "M" && !memoSeen) {
            memoSeen = true;
            const std::string memo = memoFileName(upperCase(definition.tableName));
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
        warning(definitionName, definition.groups.front().line,
                "The file has " + countOf(definition.groups.size(), "field group", "field groups") +
                    " for a table of " + countOf(fieldCount, "field", "fields") +
                    "; one group per field is expected.");
    }
    const int keyword = definition.keywordField;
    if (keyword == 0) {
        note(definitionName, "no field group carries 101: the menu offers no keyword search");
    } else if (keyword > fieldCount) {
        problem(definitionName, groupLine(keyword),
                "The keyword field " + std::to_string(keyword) + " is not a field of " +
                    definition.tableName + " (" + countOf(fieldCount, "field", "fields") +
                    "); a keyword search finds nothing.");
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
    DbaseLibrary& dbase = dbase_;
    topicKeys_.assign(definition.indexFiles.size(), std::string());
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        // Shown as the sysop wrote it, opened as the door opens it.
        const std::string& name = definition.indexFiles[t];
        const std::string opened = upperCase(name);
        const size_t line = t + 2;
        int handle = 0;
        int keyLength = 0;
        const int status = dbase.OpenIndex(opened, handle, keyLength);
        if (status != 0) {
            problem(definitionName, line,
                    "The index " + name + " of topic " + std::to_string(t + 1) + " " +
                        notFoundSentence(status, opened, name) +
                        "; every caller meets \"An error has occured in the opening of the "
                        "first index.\"" +
                        (status == dos_error::kFileNotFound
                             ? " Put it beside the table, or correct its name on this line."
                             : ""));
            continue;
        }
        std::string expression;
        dbase.IndexExpression(handle, expression);
        const KeyExpression key = readKeyExpression(expression);
        topicKeys_[t] = key.field;
        const auto named = std::find(fieldNames_.begin(), fieldNames_.end(), key.field);
        const bool plainField = named != fieldNames_.end();
        const bool namesField =
            std::any_of(fieldNames_.begin(), fieldNames_.end(),
                        [&](const std::string& f) { return namesWord(key.field, f); });
        std::string letter;
        if (plainField) dbase.FieldInfo(tableHandle_, int(named - fieldNames_.begin()) + 1, letter);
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
        } else if (key.upperCased && letter != "C") {
            problem(definitionName, line,
                    "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                        " upper-cases " + key.field + ", which is not a character field of " +
                        definition.tableName + " (its type is " + letter +
                        "): the index was not made from this table, and its searches show the "
                        "wrong records.");
        }
        if (keyLength < 1) {
            problem(definitionName, line, "The index " + name + " has no key length.");
        }
        const std::string tableStamp =
            readBuildStamp(files_, tableName_, DatabaseFileKind::Table);
        const std::string indexStamp = readBuildStamp(files_, opened, DatabaseFileKind::Index);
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
                                 std::to_string(keyLength) +
                                 (key.upperCased ? ", keys typed in any case" : ""));
        if (namesField) {
            checkIndexMatchesTable(definitionName, line, static_cast<int>(t + 1), name, handle,
                                   keyLength);
        }
        dbase.CloseIndex(handle);
    }
}

void Checker::checkUnusedIndexes(const DefinitionFile& definition,
                                 const std::string& definitionName) {
    const std::optional<std::vector<std::string>> names = files_.namesBeside(tableName_);
    if (!names) return;
    std::vector<FileIdentity> used;
    for (const std::string& index : definition.indexFiles) {
        if (const auto identity = files_.identityOf(upperCase(index))) used.push_back(*identity);
    }
    const size_t slash = tableName_.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : tableName_.substr(0, slash + 1);
    const int topics = static_cast<int>(definition.indexFiles.size());
    for (const std::string& name : *names) {
        if (name.size() < 5 || upperCase(name.substr(name.size() - 4)) != ".NDX") continue;
        const auto identity = files_.identityOf(folder + name);
        if (!identity || std::find(used.begin(), used.end(), *identity) != used.end()) continue;
        warning(definitionName, 0,
                "The index " + folder + name + " beside the table " + shownTableName_ +
                    " is used by no search (the door opens only the " +
                    countOf(topics, "index", "indexes") +
                    " named here, one per topic). To offer it, name it on a line after the "
                    "last index here and count one topic more in item 8 of TARNWELL.DEF; "
                    "else delete it.");
    }
}

void Checker::checkTableLength(const std::string& definitionName) {
    TableHeaderCounts counts;
    if (readTableHeaderCounts(files_, tableName_, counts) != 0) return;
    if (counts.held >= counts.promised) return;
    problem(definitionName, 1,
            "The table " + shownTableName_ + " is cut short: its header promises " +
                countOf(counts.promised, "record", "records") + " but the file holds " +
                std::to_string(counts.held) + "; records " + std::to_string(counts.held + 1) +
                " to " + std::to_string(counts.promised) +
                " are missing. A caller whose keyword search or index entry reaches them ends "
                "the visit (error 101, a damaged database, in ERRORS.DOR). Copy the whole table "
                "again (or make it again with tarnwell-makedb), and its indexes with it.");
}

void Checker::checkDatabase() {
    const std::string& name = config_.definitionFile;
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
    // Reports name the files as the sysop wrote them; the door opens them
    // upper-cased.
    const std::vector<std::string> written = writtenLines(*text, definition.indexFiles.size() + 1);
    definition.tableName = written[0];
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        definition.indexFiles[t] = written[t + 1];
    }
    DbaseLibrary& dbase = dbase_;
    const std::string opened = upperCase(definition.tableName);
    const int status = dbase.OpenTable(opened, tableHandle_);
    if (status != 0) {
        problem(name, 1,
                "The table " + definition.tableName + " " +
                    notFoundSentence(status, opened, definition.tableName) +
                    "; every caller meets \"An error has occured in the opening of the "
                    "database.\"");
        return;
    }
    double recordCount = 0;
    dbase.TableInfo(tableHandle_, recordCount, fieldCount_);
    tableName_ = opened;
    shownTableName_ = definition.tableName;
    recordCount_ = recordCount;
    databaseOpen_ = true;
    keywordField_ = definition.keywordField;
    const long records = static_cast<long>(recordCount);
    note(name, definition.tableName + ": " + countOf(records, "record", "records") + ", " +
                   countOf(fieldCount_, "field", "fields"));
    checkTableLength(name);
    if (recordCount < 1) warning(name, 1, "The table " + definition.tableName + " is empty.");
    checkFieldTypes(definition, name);
    checkIndexes(definition, name);
    checkUnusedIndexes(definition, name);
}

}  // namespace tarnwell
