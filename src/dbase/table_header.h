// The record count a table's header promises, against what its file holds,
// for tools that check a database: the reader itself never goes past the
// records the file holds whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/files.h"

namespace tarnwell {

struct TableHeaderCounts {
    uint32_t promised = 0;  // the header's number of records
    uint64_t held = 0;      // whole records between the header's end and the file's end
};

// Reads the header of the table `name` (resolved as DbaseLibrary::OpenTable
// resolves it). Returns 0, a DOS file error, or 115 when the header is too
// short or its record length is 0.
int readTableHeaderCounts(FileSystem& files, std::string_view name, TableHeaderCounts& counts);

}  // namespace tarnwell
