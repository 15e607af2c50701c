#include "dbase/table_reader.h"

#include <algorithm>
#include <cstring>

#include "dbase/dbase_status.h"

namespace tarnwell {

// Table file layout (multi-byte integers little-endian):
//
//   offset  size
//   0       1     version: 03h, 83h when a .DBT memo file belongs to it (the low
//                 three bits are 3 for every dBASE III-compatible table)
//   1       3     date of the last update, YY MM DD
//   4       4     number of records
//   8       2     header length: the first record starts here
//   10      2     record length, the deletion flag included
//   12      20    reserved
//   32      32*n  field descriptors, ended by the byte 0Dh (sometimes followed by 00h)
//
// Field descriptor: 0-10 name (NUL padded), 11 type letter, 12-15 a "data
// address" that writers fill with garbage or the field's offset (ignored),
// 16 length, 17 decimal count, 18-31 reserved.
//
// Records follow at the header length, each a deletion flag (blank or '*')
// then the fields packed in descriptor order; the file ends with 1Ah. Field
// offsets are the sum of the lengths before them, from 1, never the stored
// data address. The header's counts are checked against the file's size.

namespace {

constexpr size_t kWindowBytes = 256 * 1024;

uint32_t little16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
uint32_t little32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int TableReader::open(std::unique_ptr<RandomAccessFile> file, std::unique_ptr<TableReader>& table) {
    unsigned char header[32];
    if (file->readAt(0, header, sizeof header) != sizeof header) return dbase_status::kNotATable;
    if ((header[0] & 0x07) != 0x03) return dbase_status::kNotATable;

    std::unique_ptr<TableReader> reader(new TableReader);
    reader->headerLength_ = little16(header + 8);
    reader->recordLength_ = little16(header + 10);
    const uint32_t storedCount = little32(header + 4);
    if (reader->headerLength_ < 32 + 32 + 1 || reader->headerLength_ > file->size() ||
        reader->recordLength_ < 2) {
        return dbase_status::kNotATable;
    }

    std::vector<unsigned char> descriptors(reader->headerLength_ - 32);
    if (file->readAt(32, descriptors.data(), descriptors.size()) != descriptors.size()) {
        return dbase_status::kNotATable;
    }
    uint32_t offset = 1;
    for (size_t at = 0; at + 32 <= descriptors.size() && descriptors[at] != 0x0D; at += 32) {
        const unsigned char* d = descriptors.data() + at;
        FieldDescriptor field;
        const auto* name = reinterpret_cast<const char*>(d);
        field.name.assign(name, strnlen(name, 11));
        field.type = static_cast<char>(d[11]);
        field.offset = offset;
        field.length = d[16];
        field.decimals = d[17];
        offset += field.length;
        reader->fields_.push_back(std::move(field));
    }
    if (reader->fields_.empty() || offset > reader->recordLength_) return dbase_status::kNotATable;

    const uint64_t wholeRecords = (file->size() - reader->headerLength_) / reader->recordLength_;
    reader->recordCount_ = static_cast<uint32_t>(std::min<uint64_t>(storedCount, wholeRecords));
    reader->file_ = std::move(file);
    table = std::move(reader);
    return dbase_status::kOk;
}

int TableReader::readRecord(uint32_t number, std::string& record) {
    if (number < 1 || number > recordCount_) return dbase_status::kOutOfRange;
    if (number < windowFirst_ || number >= windowFirst_ + windowCount_) {
        const uint32_t perWindow = std::max<uint32_t>(1, kWindowBytes / recordLength_);
        const uint32_t count = std::min(perWindow, recordCount_ - number + 1);
        window_.resize(static_cast<size_t>(perWindow) * recordLength_);
        const uint64_t start = headerLength_ + static_cast<uint64_t>(number - 1) * recordLength_;
        const size_t got = file_->readAt(start, window_.data(), size_t(count) * recordLength_);
        windowFirst_ = number;
        windowCount_ = static_cast<uint32_t>(got / recordLength_);
        if (windowCount_ == 0) return dbase_status::kOutOfRange;
    }
    record.assign(window_.data() + size_t(number - windowFirst_) * recordLength_, recordLength_);
    return dbase_status::kOk;
}

}  // namespace tarnwell
