/*
 * Passes each dBASE status back unchanged, except the one for a cut file, which becomes a thrown
 * DamagedDatabase error naming the file and the missing part.
 */
#include "browser/database_damage.h"

#include <string>

#include "common/basic_text.h"
#include "common/run_time_error.h"
#include "dbase/dbase_status.h"

namespace tarnwell {

namespace {

[[noreturn]] void raiseDamaged(const std::string& file, const std::string& missing) {
    throw RunTimeError(ErrorCode::DamagedDatabase,
                       file + " is cut short: " + missing + " is not in the file");
}

std::string wholeNumberText(double number) {
    return trimBlanks(numberText(number));
}

}  // namespace

int tableStatus(Door& door, int status, double recordNumber) {
    if (status != dbase_status::kFileCut) return status;
    // The closing comma fits the sentence raiseDamaged finishes: "record 12, which its header
    // counts, is not in the file".
    raiseDamaged(door.database.tableFile,
                 "record " + wholeNumberText(recordNumber) + ", which its header counts,");
}

int memoStatus(Door& door, int status, std::string_view fieldText) {
    if (status != dbase_status::kFileCut) return status;
    raiseDamaged(door.database.memoFile,
                 "the memo in block " + std::string(trimBlanks(fieldText)));
}

int indexStatus(Door& door, int status, int indexHandle) {
    if (status != dbase_status::kFileCut) return status;
    std::string name = "the index";
    for (const Topic& topic : door.topics) {
        // Handle 0 matches no topic, so the general wording stays; openIndexes fills entries from
        // 1, leaving entry 0 without an index of its own.
        if (topic.indexHandle == indexHandle && indexHandle != 0) name = topic.indexFile;
    }
    raiseDamaged(name, "a block its entries lead to");
}

}  // namespace tarnwell
