// Reading records of a dBASE III table (.DBF).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_status.h"
#include "files/files.h"

namespace tarnwell {

struct FieldDescriptor {
    std::string name;  // up to the first NUL, as stored
    char type;         // the type letter as stored, whatever it is
    uint32_t offset;   // from the start of the record; the deletion flag is byte 0
    uint32_t length;
    uint8_t decimals;
};

class TableReader {
public:
    // Reads and checks the header of `file`. Returns 0, or 115 when the file
    // is not a dBASE III table (too short, wrong version, no fields, fields
    // overrunning the record, a header longer than the file).
    static int open(std::unique_ptr<RandomAccessFile> file, std::unique_ptr<TableReader>& table);

    // The records the table holds: the header's count, but never more whole
    // records than the file holds, so that a damaged count cannot send a
    // caller through millions of missing records.
    uint32_t recordCount() const { return recordCount_; }
    // The count the header states; above recordCount() when the file is cut
    // short (the records between are missing).
    uint32_t statedRecordCount() const { return statedCount_; }
    uint32_t recordLength() const { return recordLength_; }
    const std::vector<FieldDescriptor>& fields() const { return fields_; }
    const RandomAccessFile& file() const { return *file_; }

    // Copies record `number` (1 to recordCount) into `record`, deletion flag
    // first. Returns 0, 113 for a number out of range, or 114 when the file no
    // longer holds a record the header counts (another program cut it since
    // the open or before, or a read failed); then `record` is unchanged.
    int readRecord(uint32_t number, std::string& record);

    // readRecord without the copy: `record` views the reader's buffer (or
    // the file's own bytes, when the file gives views) and stays valid until
    // the next read or the reader's end. A record at a random place costs a
    // view of the file (no system call) or, when the file gives none, one
    // read of that record alone; a walk forwards or backwards goes through
    // windows of records that grow as it goes on: views of the mapping up to
    // 1 MiB, each mapped at once the first time (a walk forwards has the
    // windows after it mapped meanwhile on another thread, the file's; later
    // walks find them mapped: the page cache's pages, not the reader's
    // memory), or, when the file gives no views, reads of up to 256 KiB held
    // in one buffer. Either way the reader's own memory does not grow with
    // the table. When the file's views stop (another program cut it),
    // records are read from the file again: those past the cut fail with
    // 114; a view handed out before may read as zeros. A record in view that
    // ends in a zero byte (what the page holding a cut file's new end shows
    // past it) is read from the file too.
    int viewRecord(uint32_t number, std::string_view& record) {
        // A record of the window in hand is the walk's common case: no call.
        // A viewed window serves only the records served last and the walk's
        // next (or previous) one: one at a random place is checked as a view
        // of its own.
        if (number >= windowFirst_ && number - windowFirst_ < windowCount_ && number >= 1 &&
            (!windowViewed_ || nearServed(number)) &&
            !windowStale_->load(std::memory_order_relaxed)) {
            const char* bytes = windowBytes_ + size_t(number - windowFirst_) * recordLength_;
            if (!mayBeCutOff(bytes)) {
                servedLow_ = servedHigh_ = number;
                record = std::string_view(bytes, recordLength_);
                return dbase_status::kOk;
            }
        }
        return viewRecordReading(number, record);
    }

    // viewRecord for a run of records at once, so that a walk pays a call
    // per window, not per record: `records` views `count` consecutive
    // records, 1 to `most` of them, in file order: record `number` and those
    // after it (`direction` +1), or those before it and record `number` last
    // (-1). The run is what the window in hand holds from `number` on, so it
    // may be shorter than `most` while records remain. The statuses and the
    // views' life are viewRecord's; the next record of the walk is the one
    // past the run's far end. A run viewed in the mapping is checked against
    // the file's size (a system call per run, not per record): one that
    // another program cut is read instead, and fails past the cut.
    int viewRecords(uint32_t number, int direction, uint32_t most, std::string_view& records,
                    uint32_t& count);

private:
    TableReader() = default;
    int viewRecordReading(uint32_t number, std::string_view& record);
    bool fillWindow(uint32_t number);
    // Whether the file holds the whole window in hand at this moment (one
    // system call).
    bool fileHoldsWindow() const;
    bool mapped(uint64_t start, size_t bytes) const;
    void noteMapped(uint64_t start, size_t bytes);

    std::unique_ptr<RandomAccessFile> file_;
    uint32_t headerLength_ = 0;
    uint32_t recordLength_ = 0;
    uint32_t recordCount_ = 0;
    uint32_t statedCount_ = 0;
    std::vector<FieldDescriptor> fields_;
    std::vector<char> window_;  // the window, when it is a copy
    // The stretch of the file whose pages walks mapped at once (prepareView).
    uint64_t mappedStart_ = 0;
    uint64_t mappedEnd_ = 0;
    bool windowViewed_ = false;  // the window in hand is such a view
    bool windowInMapping_ = false;  // the window in hand is a view, of one record or more
    // The records served last (one, or a run): those and their neighbours
    // are the walk's.
    uint32_t servedLow_ = 0;
    uint32_t servedHigh_ = 0;
    bool nearServed(uint32_t number) const {
        return number + 1 >= servedLow_ && number <= servedHigh_ + 1;
    }
    // In the page that holds a cut file's new end the bytes past it read as
    // zeros without a fault: a record of a view that ends in a zero byte may
    // be such zeros, and is read from the file instead.
    bool mayBeCutOff(const char* recordBytes) const {
        return windowInMapping_ && recordBytes[recordLength_ - 1] == '\0';
    }
    const char* windowBytes_ = nullptr;  // records windowFirst_ .. + windowCount_ - 1
    uint32_t windowFirst_ = 0;
    uint32_t windowCount_ = 0;
    // True once the window can no longer be trusted: the file's flag of
    // stopped views for a viewed window, else one that stays false.
    const std::atomic<bool>* windowStale_ = &kNeverStale;
    static const std::atomic<bool> kNeverStale;
    bool cutSeen_ = false;  // a read found the file shorter than at the open
};

}  // namespace tarnwell
