// The table the definition file names, its memo file and its indexes.
#include "check/database_check.h"

#include <algorithm>
#include <cctype>

#include "check/check_files.h"
#include "check/index_match_check.h"
#include "common/basic_text.h"
#include "dbase/build_stamp.h"
#include "dbase/dbase_status.h"
#include "dbase/key_expression.h"
#include "dbase/table_header.h"
#include "doorfiles/definition_file.h"

namespace tarnwell {

namespace {

// The first `count` lines of `text` trimmed of blanks, as written (empty
// ones past its end).
std::vector<std::string> writtenLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A start equal to the text's size is still let in, so empty text gives one empty line. After
    // a last line without a line break, start is one past the size and the loop ends.
    while (lines.size() < count && start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(trimBlanks(text.substr(start, end - start)));
        // CR LF counts as one line end, and so does a lone CR or LF. In "A\r\nB" the first line
        // ends at 1 and the next starts at 3; stepping by 1 there would add an empty line between
        // them. The size is tested first so that text[end + 1] stays inside the text.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    // Pads a short text with empty strings, so the caller can index all count entries without
    // asking how many lines there were.
    lines.resize(count);
    return lines;
}

bool isWordCharacter(char c) {
    // The cast matters because isalnum is undefined for a negative char, which a byte above 127
    // can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// True when `name` stands in `expression` as a whole word.
bool namesWord(const std::string& expression, const std::string& name) {
    // A hit inside a longer word does not end the search. For NAME in "LNAME+NAME" the hit at 1
    // fails, as an L stands before it, and the hit at 6 passes: a plus sign before it, the end of
    // the text after it. The comparison is case-sensitive, so both sides must come in the same
    // case.
    for (size_t at = expression.find(name); at != std::string::npos;
         at = expression.find(name, at + 1)) {
        const bool before = at == 0 || !isWordCharacter(expression[at - 1]);
        const size_t end = at + name.size();
        const bool after = end >= expression.size() || !isWordCharacter(expression[end]);
        if (before && after) return true;
    }
    return false;
}

// The table being checked: its handle, what is read of it so far, and the
// definition file that names it.
struct TableUnderCheck {
    // The handle stays open through all the checks, which read fields and records by it.
    int handle = 0;
    // Filled in steps: checkDatabase sets the names and counts, checkFieldTypes the field names,
    // checkIndexes the topic keys. It is moved into the context at the end, so nothing may use it
    // here after that.
    DatabaseRead read;
    // This and the name below are references, so what they refer to must outlive this struct; in
    // checkDatabase they are a local and a string held by the context's config.
    const DefinitionFile& definition;
    const std::string& definitionName;
};

// The fields' types, the memo file and the keyword field; reads the fields'
// names into table.read.
void checkFieldTypes(const CheckContext& context, TableUnderCheck& table, Findings& findings) {
    const DefinitionFile& definition = table.definition;
    const std::string& definitionName = table.definitionName;
    DbaseLibrary& dbase = context.dbase;
    const int handle = table.handle;
    const int fieldCount = table.read.fieldCount;
    const auto groupLine = [&](int field) {
        return static_cast<size_t>(field) <= definition.groups.size()
                   ? definition.groups[static_cast<size_t>(field - 1)].line
                   : size_t{1};
    };
    bool memoSeen = false;
    for (int field = 1; field <= fieldCount; ++field) {
        std::string name;
        dbase.FieldName(handle, field, name);
        // Added before any of the skips below, so that fieldNames[field - 1] is the name of that
        // field even when its type is not judged. Upper-cased and trimmed because checkIndexes
        // looks up key expressions in this list by exact comparison.
        table.read.fieldNames.push_back(upperCase(trimBlanks(name)));
        // The keyword field is left out of the type letters here; the end of this function looks
        // at its type by itself and warns when it is not C.
        if (field == definition.keywordField) continue;
        std::string letter;
        if (dbase.FieldInfo(handle, field, letter) != 0) continue;
        if (letter.size() != 1 || std::string("CNDLM").find(letter[0]) == std::string::npos) {
            findings.problem(definitionName, groupLine(field),
                             "Field " + std::to_string(field) + " (" + name + ") of " +
                                 definition.tableName + " has the type letter \"" + letter +
                                 "\", which the door does not know: every caller meets error 39, "
                                 "logged to ERRORS.DOR.");
            continue;
        }
        // One memo file serves the whole table, so it is tried at the first memo field alone; a
        // table with three memo fields gets at most one problem for it.
        if (letter == "M" && !memoSeen) {
            memoSeen = true;
            const std::string memo = memoFileName(upperCase(definition.tableName));
            int memoHandle = 0;
            // An empty memo name means that the table name has no dot to build it from. The test
            // comes first, so no open is tried with an empty name.
            if (memo.empty() || dbase.OpenMemo(memo, memoHandle) != 0) {
                findings.problem(
                    definitionName, 1,
                    "The table has memo fields but its memo file " +
                        (memo.empty() ? std::string("(the table name has no \".\")") : memo) +
                        " cannot be opened; every caller meets \"Error opening memo "
                        "field\".");
            } else {
                dbase.CloseMemo(memoHandle);
            }
        }
    }
    // Reported on the first group's line, as no single group is at fault. It is a warning because
    // the remaining checks can still go on with unequal counts.
    if (static_cast<int>(definition.groups.size()) != fieldCount) {
        findings.warning(definitionName, definition.groups.front().line,
                         "The file has " +
                             countOf(definition.groups.size(), "field group", "field groups") +
                             " for a table of " + countOf(fieldCount, "field", "fields") +
                             "; one group per field is expected.");
    }
    const int keyword = definition.keywordField;
    if (keyword == 0) {
        findings.note(definitionName,
                      "no field group carries 101: the menu offers no keyword search");
    } else if (keyword > fieldCount) {
        // This case must come before the else branch, which uses keyword - 1 as an index into
        // fieldNames. With 8 fields, keyword 9 stops here, while 8 reads entry 7, the last one.
        findings.problem(definitionName, groupLine(keyword),
                         "The keyword field " + std::to_string(keyword) + " is not a field of " +
                             definition.tableName + " (" + countOf(fieldCount, "field", "fields") +
                             "); a keyword search finds nothing.");
    } else {
        std::string letter;
        dbase.FieldInfo(handle, keyword, letter);
        if (letter != "C") {
            findings.warning(definitionName, groupLine(keyword),
                             "The keyword field " + std::to_string(keyword) + " (" +
                                 table.read.fieldNames[static_cast<size_t>(keyword - 1)] +
                                 ") is not a character field.");
        }
        findings.note(definitionName, "keyword field " + std::to_string(keyword) + " (" +
                                          table.read.fieldNames[static_cast<size_t>(keyword - 1)] +
                                          ")");
    }
}

// Each topic's index: its key against the table's fields, its build stamp,
// and every entry against its record; reads the topics' keys into table.read.
void checkIndexes(const CheckContext& context, TableUnderCheck& table, Findings& findings) {
    const DefinitionFile& definition = table.definition;
    const std::string& definitionName = table.definitionName;
    DbaseLibrary& dbase = context.dbase;
    // Sized for all topics before the loop, so that entry t belongs to topic t + 1 even if an
    // earlier index fails to open. The entry of a failed one stays empty.
    table.read.topicKeys.assign(definition.indexFiles.size(), std::string());
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        // Shown as the sysop wrote it, opened as the door opens it.
        const std::string& name = definition.indexFiles[t];
        const std::string opened = upperCase(name);
        const size_t line = t + 2;
        int handle = 0;
        int keyLength = 0;
        const int status = dbase.OpenIndex(opened, handle, keyLength);
        if (status != 0) {
            findings.problem(
                definitionName, line,
                "The index " + name + " of topic " + std::to_string(t + 1) + " " +
                    notFoundSentence(context, status, opened, name) +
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
        table.read.topicKeys[t] = key.field;
        // Three cases follow from these two tests. A key.field equal to a field name is a plain
        // key. One like LNAME+FNAME equals none but contains one as a whole word, so it is
        // computed. One that contains none belongs to another table. The order of the branches
        // relies on a plain name also counting as contained.
        const auto named =
            std::find(table.read.fieldNames.begin(), table.read.fieldNames.end(), key.field);
        const bool plainField = named != table.read.fieldNames.end();
        const bool namesField =
            std::any_of(table.read.fieldNames.begin(), table.read.fieldNames.end(),
                        [&](const std::string& f) { return namesWord(key.field, f); });
        // Stays empty unless the key is a plain field; the only branch that reads it is reached
        // for plain fields alone. FieldInfo counts fields from 1, hence the + 1 on the position.
        std::string letter;
        if (plainField)
            dbase.FieldInfo(table.handle, int(named - table.read.fieldNames.begin()) + 1, letter);
        if (!namesField) {
            findings.problem(definitionName, line,
                             "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                                 " names no field of " + definition.tableName +
                                 ": the index belongs to another table, and its searches show the "
                                 "wrong records.");
        } else if (!plainField) {
            findings.warning(definitionName, line,
                             "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                                 " is computed: callers must type keys in its form.");
        } else if (key.upperCased && letter != "C") {
            findings.problem(
                definitionName, line,
                "The key expression \"" + trimBlanks(expression) + "\" of " + name +
                    " upper-cases " + key.field + ", which is not a character field of " +
                    definition.tableName + " (its type is " + letter +
                    "): the index was not made from this table, and its searches show the "
                    "wrong records.");
        }
        if (keyLength < 1) {
            findings.problem(definitionName, line, "The index " + name + " has no key length.");
        }
        const std::string tableStamp =
            readBuildStamp(context.files, table.read.tableName, DatabaseFileKind::Table);
        const std::string indexStamp =
            readBuildStamp(context.files, opened, DatabaseFileKind::Index);
        // Stamps are compared only when both files have one. With either stamp empty there is
        // nothing to tell the runs apart by, so no finding is made.
        if (!tableStamp.empty() && !indexStamp.empty() && tableStamp != indexStamp) {
            findings.problem(
                definitionName, line,
                "The index " + name +
                    " was written by another run of tarnwell-makedb "
                    "than the table " +
                    definition.tableName +
                    " (their build stamps differ): the door takes it for a database being "
                    "rebuilt, tries again for a third of a second, then tells every caller "
                    "that the database cannot be opened. Rebuild the table with --index for "
                    "each of its indexes.");
        }
        findings.note(definitionName, "topic " + std::to_string(t + 1) + ": " + name + ", key \"" +
                                          trimBlanks(expression) + "\", key length " +
                                          std::to_string(keyLength) +
                                          (key.upperCased ? ", keys typed in any case" : ""));
        // Comparing entries with records makes sense only for an index of this table. One whose
        // key names none of its fields already has its problem, and a walk would bury that under
        // mismatches. A computed key still goes in, to have its entries counted against the
        // records.
        if (namesField) {
            findings.add(checkIndexMatchesTable(
                dbase, table.handle, table.read,
                {definitionName, line, static_cast<int>(t + 1), name, handle, keyLength}));
        }
        // Closed after the match check, which walks the index through this same handle.
        dbase.CloseIndex(handle);
    }
}

// An index beside the table that no topic names.
void checkUnusedIndexes(const CheckContext& context, const TableUnderCheck& table,
                        Findings& findings) {
    const DefinitionFile& definition = table.definition;
    const std::string& definitionName = table.definitionName;
    const std::optional<std::vector<std::string>> names =
        context.files.namesBeside(table.read.tableName);
    // Without a directory listing unused indexes cannot be told, so the check ends with no
    // finding.
    if (!names) return;
    // Files are compared by identity and not by name, so an index written in another case or by
    // another path to the same file still counts as used. A named index with no identity adds
    // nothing here.
    std::vector<FileIdentity> used;
    for (const std::string& index : definition.indexFiles) {
        if (const auto identity = context.files.identityOf(upperCase(index)))
            used.push_back(*identity);
    }
    const size_t slash = table.read.tableName.find_last_of("\\/");
    // Keeps the closing slash, so that folder + name is a complete path: DATA\BOOKS.DBF gives
    // "DATA\". A table name without a slash gives an empty folder.
    const std::string folder =
        slash == std::string::npos ? "" : table.read.tableName.substr(0, slash + 1);
    const int topics = static_cast<int>(definition.indexFiles.size());
    for (const std::string& name : *names) {
        // At least one character must stand before the extension. The size test also guards the
        // substr, whose start would wrap round for a name shorter than 4.
        if (name.size() < 5 || upperCase(name.substr(name.size() - 4)) != ".NDX") continue;
        const auto identity = context.files.identityOf(folder + name);
        if (!identity || std::find(used.begin(), used.end(), *identity) != used.end()) continue;
        findings.warning(
            definitionName, 0,
            "The index " + folder + name + " beside the table " + table.read.shownTableName +
                " is used by no search (the door opens only the " +
                countOf(topics, "index", "indexes") +
                " named here, one per topic). To offer it, name it on a line after the "
                "last index here and count one topic more in item 8 of TARNWELL.DEF; "
                "else delete it.");
    }
}

// A table cut shorter than its header says.
void checkTableLength(const CheckContext& context, const TableUnderCheck& table,
                      Findings& findings) {
    const std::string& definitionName = table.definitionName;
    TableHeaderCounts counts;
    // A header that cannot be read ends this check without a finding, as there are no counts to
    // compare.
    if (readTableHeaderCounts(context.files, table.read.tableName, counts) != 0) return;
    // Only a shortage is reported; room for more records than promised passes. With 120 promised
    // and 100 held, the message names records 101 to 120 as missing.
    if (counts.held >= counts.promised) return;
    findings.problem(
        definitionName, 1,
        "The table " + table.read.shownTableName + " is cut short: its header promises " +
            countOf(counts.promised, "record", "records") + " but the file holds " +
            std::to_string(counts.held) + "; records " + std::to_string(counts.held + 1) + " to " +
            std::to_string(counts.promised) +
            " are missing. A caller whose keyword search or index entry reaches them ends "
            "the visit (error 101, a damaged database, in ERRORS.DOR). Copy the whole table "
            "again (or make it again with tarnwell-makedb), and its indexes with it.");
}

}  // namespace

Findings checkDatabase(CheckContext& context) {
    Findings findings;
    // Relies on context.config being set. The check steps run this one only when it is and its
    // topic count is a number, since that count decides how many index names are read below.
    const DoorConfig& config = context.config->config;
    const std::string& name = config.definitionFile;
    const std::optional<std::string> text =
        readText(context, findings, name, kConfigFileName, context.itemLine(6), "definition file");
    if (!text) return findings;
    DefinitionFile definition;
    try {
        // Throws when the text ends too early. That ends the whole check, for without a table name
        // there is nothing to open.
        definition = readDefinitionText(*text, config.topicCount);
    } catch (const RunTimeError&) {
        findings.problem(
            name, 0,
            "The file ends before the table name, the " + std::to_string(config.topicCount) +
                " index file names and at least one field group; every caller goes back "
                "to the board.");
        return findings;
    }
    // Reports name the files as the sysop wrote them; the door opens them
    // upper-cased.
    const std::vector<std::string> written = writtenLines(*text, definition.indexFiles.size() + 1);
    // From here on the definition holds the names as written, so each later open must upper-case
    // them again. With 3 topics, 4 lines are taken: entry 0 is the table and entries 1 to 3 the
    // indexes.
    definition.tableName = written[0];
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        definition.indexFiles[t] = written[t + 1];
    }
    DbaseLibrary& dbase = context.dbase;
    const std::string opened = upperCase(definition.tableName);
    int handle = 0;
    const int status = dbase.OpenTable(opened, handle);
    if (status != 0) {
        findings.problem(name, 1,
                         "The table " + definition.tableName + " " +
                             notFoundSentence(context, status, opened, definition.tableName) +
                             "; every caller meets \"An error has occured in the opening of the "
                             "database.\"");
        return findings;
    }
    TableUnderCheck table{handle, {}, definition, name};
    double recordCount = 0;
    dbase.TableInfo(handle, recordCount, table.read.fieldCount);
    table.read.tableName = opened;
    table.read.shownTableName = definition.tableName;
    table.read.recordCount = recordCount;
    table.read.keywordField = definition.keywordField;
    const long records = static_cast<long>(recordCount);
    findings.note(name, definition.tableName + ": " + countOf(records, "record", "records") + ", " +
                            countOf(table.read.fieldCount, "field", "fields"));
    // The order matters from here: checkFieldTypes must run before checkIndexes, which looks for
    // each key's field among the names it collects.
    checkTableLength(context, table, findings);
    if (recordCount < 1)
        findings.warning(name, 1, "The table " + definition.tableName + " is empty.");
    checkFieldTypes(context, table, findings);
    checkIndexes(context, table, findings);
    checkUnusedIndexes(context, table, findings);
    // Done last, as the checks above read table.read. The early returns never get here, so
    // context.database is set only when the table was opened.
    context.database = std::move(table.read);
    return findings;
}

}  // namespace tarnwell
