// The definition file: the table, one index per topic, and a group of three
// numbers per field, the first of which gives the field's type.
#pragma once

#include <string>
#include <vector>

#include "doorfiles/field_type.h"

namespace tarnwell {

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
