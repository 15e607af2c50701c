/*
 * Compares what a table's header claims with what the file's size allows, reading only the fixed
 * part of the header.
 */
#include "dbase/table_header.h"

#include <memory>

#include "dbase/database_file_name.h"
#include "dbase/dbase_status.h"
#include "dbase/format.h"

namespace tarnwell {

int readTableHeaderCounts(FileSystem& files, std::string_view name, TableHeaderCounts& counts) {
    std::unique_ptr<RandomAccessFile> file;
    const int status = files.openForReading(databaseFileName(name, ".DBF"), file);
    if (status != dbase_status::kOk) return status;
    unsigned char header[dbf::kHeaderSize];
    if (file->readAt(0, header, sizeof header) != sizeof header) return dbase_status::kNotATable;
    const uint64_t headerLength = read16(header + dbf::kHeaderLength);
    const uint64_t recordLength = read16(header + dbf::kRecordLength);
    if (recordLength == 0) return dbase_status::kNotATable;
    counts.promised = read32(header + dbf::kRecordCount);
    const uint64_t size = file->size();
    // A partial record at the end is not counted: 1000 bytes with a 97-byte header and 20-byte
    // records hold 903 / 20 = 45. The test keeps the unsigned subtraction from wrapping.
    counts.held = size > headerLength ? (size - headerLength) / recordLength : 0;
    return dbase_status::kOk;
}

}  // namespace tarnwell
