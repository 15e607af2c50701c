#include "dbase/table_reader.h"

#include <algorithm>
#include <cstring>

#include "dbase/dbase_status.h"
#include "dbase/format.h"

namespace tarnwell {

// The layout is in format.h. The header's counts are checked against the
// file's size; field offsets are derived from the lengths, never taken from
// the stored data address.

namespace {

constexpr size_t kWindowBytes = 256 * 1024;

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
    reader->file_ = std::move(file);
    table = std::move(reader);
    return dbase_status::kOk;
}

int TableReader::readRecord(uint32_t number, std::string& record) {
    if (number < 1 || number > recordCount_) return dbase_status::kOutOfRange;
    if (number < windowFirst_ || number >= windowFirst_ + windowCount_) {
        const uint32_t perWindow = std::max<uint32_t>(1, kWindowBytes / recordLength_);
        const uint32_t count = std::min(perWindow, recordCount_ - number + 1);
        window_.resize(static_cast<size_t>(count) * recordLength_);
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
