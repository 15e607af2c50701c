#include "dbase/table_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dbase/dbase_status.h"
#include "dbase/format.h"

namespace tarnwell {

// The layout is in format.h. The header's counts are checked against the
// file's size; field offsets are derived from the lengths, never taken from
// the stored data address.

namespace {

constexpr size_t kWindowBytes = 256 * 1024;      // a copied window
constexpr size_t kViewWindowBytes = 1024 * 1024;  // a window viewed in the mapping
constexpr size_t kFirstWalkWindowBytes = 16 * 1024;
constexpr uint32_t kWindowGrowth = 16;
constexpr size_t kCacheLine = 64;

}  // namespace

int TableReader::open(std::unique_ptr<RandomAccessFile> file, std::unique_ptr<TableReader>& table) {
    unsigned char header[dbf::kHeaderSize];
    if (file->readAt(0, header, sizeof header) != sizeof header) return dbase_status::kNotATable;
    if ((header[dbf::kVersion] & dbf::kVersionMask) != dbf::kVersionTable) {
        return dbase_status::kNotATable;
    }

    std::unique_ptr<TableReader> reader(new TableReader);
    reader->headerLength_ = read16(header + dbf::kHeaderLength);
    reader->recordLength_ = read16(header + dbf::kRecordLength);
    const uint32_t storedCount = read32(header + dbf::kRecordCount);
    if (reader->headerLength_ < dbf::kSmallestHeaderLength ||
        reader->headerLength_ > file->size() || reader->recordLength_ < 2) {
        return dbase_status::kNotATable;
    }

    std::vector<unsigned char> descriptors(reader->headerLength_ - dbf::kHeaderSize);
    if (file->readAt(dbf::kHeaderSize, descriptors.data(), descriptors.size()) !=
        descriptors.size()) {
        return dbase_status::kNotATable;
    }
    uint32_t offset = 1;
    for (size_t at = 0; at + dbf::kDescriptorSize <= descriptors.size();
         at += dbf::kDescriptorSize) {
        const unsigned char* d = descriptors.data() + at;
        if (d[0] == dbf::kDescriptorsEnd) break;
        FieldDescriptor field;
        const auto* name = reinterpret_cast<const char*>(d + dbf::kFieldName);
        field.name.assign(name, strnlen(name, dbf::kFieldNameSize));
        field.type = static_cast<char>(d[dbf::kFieldType]);
        field.offset = offset;
        field.length = d[dbf::kFieldLength];
        field.decimals = d[dbf::kFieldDecimals];
        offset += field.length;
        reader->fields_.push_back(std::move(field));
    }
    if (reader->fields_.empty() || offset > reader->recordLength_) return dbase_status::kNotATable;

    const uint64_t wholeRecords = (file->size() - reader->headerLength_) / reader->recordLength_;
    reader->recordCount_ = static_cast<uint32_t>(std::min<uint64_t>(storedCount, wholeRecords));
    reader->statedCount_ = storedCount;
    reader->file_ = std::move(file);
    table = std::move(reader);
    return dbase_status::kOk;
}

int TableReader::readRecord(uint32_t number, std::string& record) {
    std::string_view view;
    const int status = viewRecord(number, view);
    if (status == dbase_status::kOk) record.assign(view);
    return status;
}

const std::atomic<bool> TableReader::kNeverStale{false};

int TableReader::viewRecordReading(uint32_t number, std::string_view& record) {
    if (number < 1 || number > recordCount_) {
        return number >= 1 && number <= statedCount_ ? dbase_status::kFileCut
                                                      : dbase_status::kOutOfRange;
    }
    if (number < windowFirst_ || number - windowFirst_ >= windowCount_ ||
        (windowViewed_ && !nearServed(number)) || windowStale_->load(std::memory_order_relaxed) ||
        mayBeCutOff(windowBytes_ + size_t(number - windowFirst_) * recordLength_)) {
        // The file held the record at the open: a read that cannot get it
        // now finds the file cut.
        if (!fillWindow(number)) return dbase_status::kFileCut;
    }
    servedLow_ = servedHigh_ = number;
    record = std::string_view(windowBytes_ + size_t(number - windowFirst_) * recordLength_,
                              recordLength_);
    return dbase_status::kOk;
}

int TableReader::viewRecords(uint32_t number, int direction, uint32_t most,
                             std::string_view& records, uint32_t& count) {
    std::string_view record;
    int status = viewRecord(number, record);
    if (status != dbase_status::kOk) return status;
    if (windowInMapping_ && !fileHoldsWindow()) {
        // Cut under the view in hand: past the cut it shows zeros, which a
        // walk would take for records that match nothing. From now on the
        // records are read, and the first one missing fails.
        cutSeen_ = true;
        windowCount_ = 0;
        status = viewRecord(number, record);
        if (status != dbase_status::kOk) return status;
    }
    // The window holds `number`: the run is its part from there on.
    const uint32_t at = number - windowFirst_;
    const uint32_t held = direction >= 0 ? windowCount_ - at : at + 1;
    count = std::max<uint32_t>(1, std::min(held, most));
    const uint32_t first = direction >= 0 ? number : number - count + 1;
    servedLow_ = first;
    servedHigh_ = first + count - 1;
    records = std::string_view(windowBytes_ + size_t(first - windowFirst_) * recordLength_,
                               size_t(count) * recordLength_);
    return dbase_status::kOk;
}

// Reads a window holding record `number` (1 to recordCount): that record
// alone at a random place; when `number` just follows the last window (or
// just precedes it, for a walk backwards) sixteen times that window's bytes,
// at least 16 KiB and at most kWindowBytes. Record 1 read first starts a pass
// with a whole window.
bool TableReader::fillWindow(uint32_t number) {
    const bool viewing = !cutSeen_ && file_->view(headerLength_, recordLength_) != nullptr;
    const uint32_t most =
        std::max<uint32_t>(1, (viewing ? kViewWindowBytes : kWindowBytes) / recordLength_);
    const uint32_t least = std::max<uint32_t>(1, kFirstWalkWindowBytes / recordLength_);
    const uint32_t grown = std::min(most, std::max(least, windowCount_ * kWindowGrowth));
    uint32_t first = number;
    uint32_t count = 1;
    if (windowCount_ > 0 && number == windowFirst_ + windowCount_) {
        count = std::min(grown, recordCount_ - number + 1);
    } else if (windowCount_ > 0 && number + 1 == windowFirst_) {
        count = std::min(grown, number);
        first = number - count + 1;
    } else if (windowCount_ == 0 && number == 1) {
        count = std::min(most, recordCount_);
    }
    const size_t bytes = size_t(count) * recordLength_;
    const uint64_t start = headerLength_ + static_cast<uint64_t>(first - 1) * recordLength_;
    windowFirst_ = first;
    // A record or a walk's window is a view when the file gives one. A
    // window's pages are mapped at once the first time a walk reaches them
    // (no fault per page) and stay mapped for the visit's later walks: they
    // are the page cache's pages, shared and clean, not the door's memory,
    // and the walk's own memory stays that of no window at all. Mapping a
    // page that a cut took fails instead of faulting; the window is then
    // read, and the read finds the cut. After a read came up short (a cut,
    // which the page holding the file's new end hides from views: its tail
    // reads as zeros) records are only read.
    const std::atomic<bool>* stopped = file_->viewsStopped();
    const char* seen = viewing ? file_->view(start, bytes) : nullptr;
    if (seen != nullptr && count == 1) {
        // A record at a random place: all its cache lines asked for at once,
        // before the touch below waits for the last. A prefetch never faults.
        for (size_t at = 0; at < bytes; at += kCacheLine) __builtin_prefetch(seen + at);
        __builtin_prefetch(seen + bytes - 1);
    }
    if (seen != nullptr && count > 1 && !mapped(start, bytes)) {
        // A walk forwards has the pages after its window mapped beside it.
        const bool forwards = first == number;
        if (forwards ? file_->prepareViewAhead(start, bytes) : file_->prepareView(start, bytes)) {
            noteMapped(start, bytes);
        } else {
            seen = nullptr;
        }
    }
    if (seen != nullptr) {
        // The last byte is touched now: were it cut off, its fault stops the
        // views, and the record is read (and fails) instead. A cut takes the
        // end of a file, so the bytes before the last are there too.
        const char last = *static_cast<const volatile char*>(seen + bytes - 1);
        if (stopped != nullptr && stopped->load(std::memory_order_acquire)) seen = nullptr;
        // In the page that holds a cut file's new end the bytes past it read
        // as zeros without a fault: a record that ends in a zero byte is
        // read, which tells such a record from one the file holds.
        if (last == '\0') seen = nullptr;
    }
    if (seen != nullptr) {
        windowBytes_ = seen;
        windowStale_ = stopped != nullptr ? stopped : &kNeverStale;
        windowCount_ = count;
        windowViewed_ = count > 1;
        windowInMapping_ = true;
        return true;
    }
    windowViewed_ = false;
    windowInMapping_ = false;
    if (window_.size() < bytes) window_.resize(bytes);
    const size_t got = file_->readAt(start, window_.data(), bytes);
    if (got < bytes) cutSeen_ = true;
    windowBytes_ = window_.data();
    windowStale_ = &kNeverStale;
    windowCount_ = static_cast<uint32_t>(std::min(got, bytes) / recordLength_);
    return number - first < windowCount_;
}

bool TableReader::fileHoldsWindow() const {
    const std::optional<uint64_t> now = file_->currentSize();
    const uint64_t end =
        headerLength_ + (uint64_t(windowFirst_) - 1 + windowCount_) * uint64_t(recordLength_);
    return !now.has_value() || *now >= end;
}

bool TableReader::mapped(uint64_t start, size_t bytes) const {
    return start >= mappedStart_ && start + bytes <= mappedEnd_;
}

// The mapped stretch grows with a walk in either direction; a window apart
// from it starts a new one.
void TableReader::noteMapped(uint64_t start, size_t bytes) {
    const uint64_t end = start + bytes;
    if (end < mappedStart_ || start > mappedEnd_ || mappedEnd_ == 0) {
        mappedStart_ = start;
        mappedEnd_ = end;
        return;
    }
    mappedStart_ = std::min(mappedStart_, start);
    mappedEnd_ = std::max(mappedEnd_, end);
}

}  // namespace tarnwell
