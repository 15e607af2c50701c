/*
 * Sorts dBASE status codes into outcomes a caller can handle, which are returned unchanged, and
 * damage, which is thrown as a RunTimeError naming the file at fault. A screen that gets a nonzero
 * status back from these checks can therefore treat it as an ordinary miss. Only shownRecordStatus
 * accepts nothing but kOk.
 */
#include "browser/database_damage.h"

#include <string>

#include "common/basic_text.h"
#include "common/run_time_error.h"
#include "dbase/dbase_status.h"

namespace tarnwell {

namespace {

[[noreturn]] void raiseDamaged(const std::string& file, const std::string& what) {
    throw RunTimeError(ErrorCode::DamagedDatabase, file, file + " " + what);
}

[[noreturn]] void raiseCut(const std::string& file, const std::string& missing) {
    raiseDamaged(file, "is cut short: " + missing + " is not in the file");
}

// Trimmed because the number is set into the middle of a sentence.
std::string wholeNumberText(double number) {
    return trimBlanks(numberText(number));
}

std::string indexFileOf(const Door& door, int indexHandle) {
    for (const Topic& topic : door.topics) {
        // Handle 0 never matches, even if a topic holds 0, and gets the general name below.
        if (topic.indexHandle == indexHandle && indexHandle != 0) return topic.indexFile;
    }
    return "the index";
}

}  // namespace

int tableStatus(Door& door, int status, double recordNumber) {
    if (status != dbase_status::kFileCut) return status;
    raiseCut(door.database.tableFile,
             "record " + wholeNumberText(recordNumber) + ", which its header counts,");
}

int memoStatus(Door& door, int status, std::string_view fieldText) {
    if (status != dbase_status::kFileCut) return status;
    raiseCut(door.database.memoFile, "the memo in block " + std::string(trimBlanks(fieldText)));
}

int indexStatus(Door& door, int status, int indexHandle) {
    if (status != dbase_status::kFileCut && status != dbase_status::kNotAnIndex) return status;
    std::string what;
    door.dbase.IndexDamage(indexHandle, what);
    const bool cut = status == dbase_status::kFileCut;
    // IndexDamage may leave no detail; the wording then follows from the status alone.
    if (what.empty()) {
        what = cut ? "a block its entries lead to is not in the file"
                   : "its blocks are not those of a sound index";
    }
    raiseDamaged(indexFileOf(door, indexHandle), (cut ? "is cut short: " : "is damaged: ") + what);
}

void shownRecordStatus(Door& door, int status, double recordNumber, int indexHandle) {
    if (status == dbase_status::kOk) return;
    // Throws for a cut file; any other status comes back and is judged below, so the result is not
    // needed.
    tableStatus(door, status, recordNumber);
    const std::string record = "record " + wholeNumberText(recordNumber);
    // The record number came from an index entry, so the index is blamed, not the table: entry 120
    // in a table of 100 records reads "an entry names record 120, past the 100 records of" the
    // table file.
    if (status == dbase_status::kOutOfRange) {
        raiseDamaged(indexFileOf(door, indexHandle),
                     "is damaged: an entry names " + record + ", past the " +
                         wholeNumberText(door.database.recordCount) + " records of " +
                         door.database.tableFile);
    }
    raiseDamaged(door.database.tableFile,
                 "cannot be read: " + record + " gives status " + std::to_string(status));
}

}  // namespace tarnwell
