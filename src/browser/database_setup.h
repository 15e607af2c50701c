// Opening the database for a visit: the access check, the definition file,
// the table, its memo file and one index per topic.
//
// The browser floor: the screens of the database session (set-up, title,
// search menu, keyword search, browsing, result list, record view) and the
// readers of the sysop's screen, layout and definition files. It may use the
// errors floor and those below it; screens hand over by returning the next
// Screen.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/field_type.h"
#include "door/screen.h"

namespace tarnwell {

// The set-up of the visit; hands over to the title screen, or ends the visit
// through returnToBoard when the caller may not enter or a file fails to open.
// The table, memo file and indexes opened are of one build when their build
// stamps (format.h) say so: files opened while a new build was being renamed
// into place are opened again after a short pause.
Screen openDatabase(Door& door);

// One field group of a definition file: its first number (the other two are
// read and not used) and the line where the group starts.
struct FieldGroup {
    FieldType typeCode = FieldType::None;
    size_t line = 0;
};

// A definition file as the door reads it.
struct DefinitionFile {
    std::string tableName;                // line 1, trimmed and upper-cased
    std::vector<std::string> indexFiles;  // topic t on line t + 1, trimmed and upper-cased
    std::vector<FieldGroup> groups;       // group k belongs to field k; at least one
    int keywordField = 0;  // the last group marked Keyword among the first 75; 0 for none
};

// Reads a definition file's text: the table name, `topicCount` index file
// names, then field groups of three numbers up to the end. Throws
// RunTimeError 62 when the text ends before the first group.
DefinitionFile readDefinitionText(std::string content, int topicCount);

// The memo file beside a table: the name up to and including its first "."
// followed by "DBT"; empty when the name holds no ".".
std::string memoFileName(const std::string& tableName);

// The type of a dBASE field type letter: C, N, D, L or M. Any other letter
// is run-time error 39.
FieldType fieldTypeOf(const std::string& typeLetter);

}  // namespace tarnwell
