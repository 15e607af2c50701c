// Where the caller stands in the table, and what the record view showed.
#pragma once

#include <array>
#include <string>

#include "door/database_session.h"

namespace tarnwell {

struct FieldLineCount {
    int current = 0;
    int previous = 0;
};

struct BrowseState {
    double currentRecord = 0;
    std::string currentKey;
    int lastStatus = 0;
    bool shortPrompt = false;
    bool listContinues = false;
    int layoutLineCount = 0;
    std::string workKey;  // the result list's work text; it lives as long as the visit
    std::array<FieldLineCount, kMaxFields + 1> fieldLineCounts{};
};

}  // namespace tarnwell
