// The rows tarnwell-makedb writes, a batch at a time, from a CSV file or
// from another program's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_writer.h"

namespace tarnwell {

// Rows read together, and what became of them. Their values are views into
// the source's own text (`held` keeps it alive) or into `made`; a batch is
// read on one thread, then encoded on another (never two at once), and
// reused: it keeps its memory.
struct RowBatch {
    struct Row {
        std::vector<std::string_view> values;
        uint64_t place = 0;  // the line or record it comes from
        std::string fault;   // set when the row could not be read
        // Once encoded: taken into the table, or refused with these faults
        // ("column C (NAME): ..." or one of the whole row).
        bool taken = false;
        std::vector<std::string> faults;
    };

    // The rows in use; `rows` beyond them are kept for their memory.
    size_t count = 0;
    std::vector<Row> rows;
    std::vector<std::shared_ptr<const void>> held;
    std::deque<std::string> made;  // values the reading or encoding made
    size_t textBytes = 0;          // of the rows' values
    EncodedRows encoded;           // of the rows taken
    uint64_t unmapped = 0;         // characters --unmappable replaced

    // A new row at the end, empty.
    Row& addRow() {
        if (count == rows.size()) rows.emplace_back();
        Row& row = rows[count++];
        row.values.clear();
        row.place = 0;
        row.fault.clear();
        row.taken = false;
        row.faults.clear();
        return row;
    }
    // Keeps `text` for the batch's life; its view.
    std::string_view make(std::string text) { return made.emplace_back(std::move(text)); }
    // Holds `text` (what views point into), unless it was the last held.
    void hold(std::shared_ptr<const void> text) {
        if (text && (held.empty() || held.back() != text)) held.push_back(std::move(text));
    }
    void clear() {
        count = 0;
        held.clear();
        made.clear();
        textBytes = 0;
        encoded.clear();
        unmapped = 0;
    }
};

class RowSource {
public:
    virtual ~RowSource() = default;
    // Adds the next rows to `batch`, until it holds `rows` rows or `bytes`
    // bytes of values, or the rows end. False when it added none: at the
    // end, with `error` when the rest cannot be read.
    virtual bool read(RowBatch& batch, size_t rows, size_t bytes, std::string& error) = 0;
    // What a row's place counts: "line" or "record".
    virtual const char* placeName() const = 0;
    // Puts the values of `row`, read into `batch` without a fault, into the
    // form the writer reads. It may run on any thread, for any batch read
    // before, side by side with read() and other calls.
    virtual void prepare(RowBatch& batch, RowBatch::Row& row) const {
        (void)batch;
        (void)row;
    }
};

}  // namespace tarnwell
