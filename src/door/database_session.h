// The open database: the table, its memo file, the topics (one index each)
// and the kinds of the table's fields. The search chosen in it is not kept
// here: the menu hands it to the screens of the search (door/chosen_search.h).
#pragma once

#include <array>
#include <string>

#include "doorfiles/field_type.h"

namespace tarnwell {

struct DatabaseSession {
    int tableHandle = 0;
    int memoHandle = 0;
    std::string tableFile;  // the names they were opened by, for reports
    std::string memoFile;
    bool memoOpen = false;
    double recordCount = 0;
    int fieldCount = 0;
    int keywordField = 0;
};

struct Topic {
    std::string indexFile;
    int indexHandle = 0;
    int keyLength = 0;
};

struct FieldTable {
    std::array<FieldType, kMaxFields + 1> typeCode{};  // index 1-75
};

}  // namespace tarnwell
