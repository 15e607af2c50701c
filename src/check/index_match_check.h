// Every entry of an index against the record it leads to.
#pragma once

#include <string>

#include "check/check_context.h"

namespace tarnwell {

// An index open for the check, and where the definition file names it.
struct IndexUnderCheck {
    std::string definitionName;
    size_t line = 0;  // of the definition file
    int topic = 0;
    std::string name;  // as written there
    int handle = 0;
    int keyLength = 0;
};

// A problem when the index's entries do not lead one to one to the records
// of the open table `tableHandle` (read as `table`) with their keys, and a
// note for each of the first few mismatches.
Findings checkIndexMatchesTable(DbaseLibrary& dbase, int tableHandle, const DatabaseRead& table,
                                const IndexUnderCheck& index);

}  // namespace tarnwell
