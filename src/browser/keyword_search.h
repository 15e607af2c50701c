// The keyword search: a walk through the table in record-number order that
// stops at every record whose keyword field holds one or both keywords.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/upper_case_search.h"
#include "dbase/dbase_library.h"
#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

enum class SearchMode { Either = 1, Both = 2, FirstOnly = 3 };

// Asks for the keywords and the mode on the search screen the menu drew,
// then walks the table; each match is shown with the search's layout and the
// found menu. Leaves to the search menu or ends the visit.
Screen keywordSearch(Door& door, const ChosenSearch& search);

// Whether an upper-cased keyword field text matches: keywords occur as
// contiguous pieces anywhere in it.
bool keywordsMatch(std::string_view fieldText, const std::string& first, const std::string& second,
                   SearchMode mode);

// keywordsMatch on `fieldText` as stored with its ASCII a-z upper-cased (and
// no other byte changed), without a copy: the walk's test of one record.
bool fieldMatches(std::string_view fieldText, const std::string& first, const std::string& second,
                  SearchMode mode);

// The keywords of a search made ready once for its walk: the test of one
// field text, and of a run of records at once.
class KeywordTest {
public:
    KeywordTest(std::string_view first, std::string_view second, SearchMode mode);

    // fieldMatches.
    bool matches(std::string_view fieldText) const;

    // Of `count` records of `recordLength` bytes at `records`, whose keyword
    // field is the `fieldLength` bytes at `fieldOffset` of each, the first
    // (or the last) that matches; `count` when none does.
    size_t firstMatch(const char* records, size_t count, size_t recordLength, size_t fieldOffset,
                      size_t fieldLength) const;
    size_t lastMatch(const char* records, size_t count, size_t recordLength, size_t fieldOffset,
                     size_t fieldLength) const;

private:
    UpperCasedWord first_;
    UpperCasedWord second_;
    SearchMode mode_;
};

// The most records a walk tests between two looks at the carrier, the stop
// requests and the time limit.
inline constexpr long kRecordsBetweenWalkChecks = 4096;

// What walkRecords did.
struct WalkStretch {
    long tested = 0;     // records tested, a match included
    bool found = false;  // the record at the position matches
    int status = 0;      // not 0: the read of the record at the position failed so
};

// One stretch of the keyword walk: tests the records of table `table` from
// record `position` on in `direction` (+1 or -1), at most `most` of them
// (at least one), against the keyword field `field`. Stops at the first
// record that matches (`position` then names it), or at a record that cannot
// be read (`position` names it, `status` is the read's, and it counts as
// not tested); else `position` ends on the record after those tested. A run
// that does not hold the keyword field matches nothing. The door's walk and
// the bench both go through here.
WalkStretch walkRecords(DbaseLibrary& dbase, int table, int field, const KeywordTest& test,
                        double& position, int direction, long most);

}  // namespace tarnwell
