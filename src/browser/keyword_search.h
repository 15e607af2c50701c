// The keyword search: a walk through the table in record-number order that
// stops at every record whose keyword field holds one or both keywords.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

enum class SearchMode { Either = 1, Both = 2, FirstOnly = 3 };

// Asks for the keywords and the mode on the search screen, then walks the
// table; each match is shown with the found menu. Leaves to the search menu,
// the not-found screen, or the end of the visit.
Screen keywordSearch(Door& door);

// Whether an upper-cased keyword field text matches: keywords occur as
// contiguous pieces anywhere in it.
bool keywordsMatch(std::string_view fieldText, const std::string& first, const std::string& second,
                   SearchMode mode);

// keywordsMatch on `fieldText` as stored with its ASCII a-z upper-cased (and
// no other byte changed), without a copy: the walk's test of one record.
bool fieldMatches(std::string_view fieldText, const std::string& first, const std::string& second,
                  SearchMode mode);

}  // namespace tarnwell
