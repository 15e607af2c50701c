/*
 * Reads the definition file in one forward pass, table name, index names, then field groups, and
 * offers two small lookups for memo file names and field type letters. The caller must pass the
 * topic count that matches the file, because nothing in the text marks where the index names stop
 * and the groups begin.
 */
#include "doorfiles/definition_file.h"

#include <utility>

#include "common/basic_text.h"
#include "common/run_time_error.h"
#include "common/text_reader.h"

namespace tarnwell {

DefinitionFile readDefinitionText(std::string content, int topicCount) {
    TextReader reader(std::move(content));
    DefinitionFile definition;
    definition.tableName = upperCase(trimBlanks(reader.readLine()));
    for (int topic = 1; topic <= topicCount; ++topic) {
        definition.indexFiles.push_back(upperCase(trimBlanks(reader.readLine())));
    }
    // The body runs before the end is tested, so a text without groups fails in the reader instead
    // of giving an empty list.
    do {
        FieldGroup group;
        group.line = reader.lineOfNextEntry();
        group.typeCode = FieldType{roundToInt(reader.readNumber())};
        // These two reads only move the reader on to the next group.
        reader.readNumber();
        reader.readNumber();
        definition.groups.push_back(group);
        const size_t field = definition.groups.size();
        if (group.typeCode == FieldType::Keyword && field <= static_cast<size_t>(kMaxFields)) {
            definition.keywordField = static_cast<int>(field);
        }
    } while (!reader.atEndOfEntries());
    return definition;
}

std::string memoFileName(const std::string& tableName) {
    // The first dot counts, so "A.B.DBF" gives "A.DBT".
    const size_t dot = tableName.find('.');
    if (dot == std::string::npos) return {};
    return tableName.substr(0, dot + 1) + "DBT";
}

FieldType fieldTypeOf(const std::string& typeLetter) {
    if (typeLetter == "C") return FieldType::Character;
    if (typeLetter == "N") return FieldType::Numeric;
    if (typeLetter == "D") return FieldType::Date;
    if (typeLetter == "L") return FieldType::Logical;
    if (typeLetter == "M") return FieldType::Memo;
    throw RunTimeError(ErrorCode::CaseElseExpected);
}

}  // namespace tarnwell
