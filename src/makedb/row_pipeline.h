// The rows of a RowSource into a DatabaseBuilder, on the machine's cores:
// read a batch at a time on the caller's thread, encoded on worker threads,
// and taken by the build strictly in their order, again on the caller's
// thread, so that the files and every message are those of one thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbase/dbase_writer.h"
#include "makedb/row_source.h"

namespace tarnwell {

struct RowPipelineSettings {
    // Threads that read and encode, the caller's included; 1: all on the
    // caller's thread, one batch after another.
    unsigned threads = 1;
    char unmappable = 0;            // --unmappable's character; 0: such characters are refused
    std::vector<FieldSpec> fields;  // as the build has them
    ValueOptions options;
};

// The most rows in one batch, and bytes of values (and of the records and
// memo blocks they are to make: fewer rows of a wide table).
inline constexpr size_t kRowsPerBatch = 2048;
inline constexpr size_t kBytesPerBatch = 1u << 20;
// The most bytes of values in batches read and not yet taken, however many
// threads encode them: with the batches' records and memo texts, this
// bounds the memory of rows on their way.
inline constexpr size_t kBytesInFlight = 16u << 20;

// Runs every row of `source` into `builder` (begun). `taken` is called on
// the caller's thread for each batch, in order, once the build has taken
// its rows (RowBatch::Row::taken; the others have their faults), for the
// caller to count and report them. False with `error` when the source ended
// with a fault of its own (the rows before it are taken all the same).
bool runRows(RowSource& source, DatabaseBuilder& builder, const RowPipelineSettings& settings,
             const std::function<void(RowBatch&)>& taken, std::string& error);

}  // namespace tarnwell
