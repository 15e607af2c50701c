/*
 * Opens dBASE tables, indexes and memo files, hands out integer handles for them and answers
 * operations with a status code. A handle is a 1-based position in files_, a list that the three
 * kinds share; table(), index() and memo() turn it back into a reader. The operations check
 * handles and bounds here and leave the file formats to the readers. OpenIndex also consults the
 * tables open at that moment to recognise date keys, so a table has to be opened before an index
 * on one of its date fields.
 */
#include "dbase/dbase_library.h"

#include <algorithm>
#include <cstdint>

#include "dbase/database_file_name.h"
#include "dbase/dbase_status.h"
#include "common/basic_text.h"

namespace tarnwell {

namespace {

// For bounds from 0 to 2^32 - 1; the cast is exact there, and cheaper than
// floor on the walk's path (to a signed number: one instruction).
bool isWholeNumberIn(double value, double lowest, double highest) {
    // The range test comes first, so a NaN or a huge value never reaches the cast, whose result
    // would be undefined. 3.5 casts to 3, which differs from it, and is refused.
    return value >= lowest && value <= highest &&
           static_cast<double>(static_cast<int64_t>(value)) == value;
}

}  // namespace

DbaseLibrary::DbaseLibrary(FileSystem& files) : fileSystem_(files) {}
DbaseLibrary::~DbaseLibrary() = default;

// Reuses the first empty slot before the list grows, so the handles of other open files keep their
// meaning. With slots 1 and 3 in use and slot 2 closed, the next file gets handle 2. The limit on
// open files matters only when no slot is empty.
int DbaseLibrary::addFile(OpenFile file, int& handle) {
    for (size_t i = 0; i < files_.size(); ++i) {
        OpenFile& slot = files_[i];
        if (!slot.table && !slot.index && !slot.memo) {
            slot = std::move(file);
            handle = static_cast<int>(i + 1);
            return dbase_status::kOk;
        }
    }
    if (files_.size() >= size_t(kMaximumOpenFiles)) return dos_error::kTooManyOpenFiles;
    files_.push_back(std::move(file));
    handle = static_cast<int>(files_.size());
    return dbase_status::kOk;
}

// Null for a handle outside the list, a closed slot, or a slot holding another kind of file, so
// this one test covers all three for the callers. The reader still belongs to files_, and the
// pointer ends with the slot's closing.
TableReader* DbaseLibrary::table(int handle) {
    if (handle < 1 || size_t(handle) > files_.size()) return nullptr;
    return files_[handle - 1].table.get();
}

IndexReader* DbaseLibrary::index(int handle) {
    if (handle < 1 || size_t(handle) > files_.size()) return nullptr;
    return files_[handle - 1].index.get();
}

MemoReader* DbaseLibrary::memo(int handle) {
    if (handle < 1 || size_t(handle) > files_.size()) return nullptr;
    return files_[handle - 1].memo.get();
}

namespace {

// The name an opened file is known by in messages: its path as opened.
std::string openedName(const RandomAccessFile& file, const std::string& name) {
    std::string path = file.path();
    return path.empty() ? name : path;
}

}  // namespace

// Keeps the cause and passes the status through, so a failing open can end in a single return. The
// opens here do not clear an older cause when they succeed, so the text has meaning only right
// after a failure.
int DbaseLibrary::openFailed(int status, std::string cause) {
    openFailure_ = std::move(cause);
    return status;
}

// The file is moved in, so when no slot is left its reader is destroyed on return and the caller
// has nothing to close.
int DbaseLibrary::addOpenedFile(OpenFile file, const std::string& name, int& handle) {
    const int status = addFile(std::move(file), handle);
    if (status == dbase_status::kOk) return status;
    return openFailed(status, name + " could not be opened: too many open files");
}

int DbaseLibrary::OpenTable(std::string_view name, int& handle) {
    handle = 0;
    std::unique_ptr<RandomAccessFile> file;
    const std::string fileName = databaseFileName(name, ".DBF");
    std::string cause;
    int status = fileSystem_.openForReading(fileName, file, cause);
    if (status != dbase_status::kOk) return openFailed(status, cause);
    // Taken before the file is moved into the reader, because the message for a bad header still
    // needs the name afterwards.
    const std::string opened = openedName(*file, fileName);
    OpenFile open;
    status = TableReader::open(std::move(file), open.table);
    if (status != dbase_status::kOk) {
        return openFailed(status, opened + " is not a dBASE III table (its header is damaged, "
                                           "or another program's)");
    }
    return addOpenedFile(std::move(open), fileName, handle);
}

int DbaseLibrary::TableInfo(int tableHandle, double& recordCount, int& fieldCount) {
    const TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    // This is recordCount(), whereas ViewRecord accepts numbers up to the larger of it and
    // statedRecordCount().
    recordCount = reader->recordCount();
    fieldCount = static_cast<int>(reader->fields().size());
    return dbase_status::kOk;
}

int DbaseLibrary::FieldInfo(int tableHandle, int field, std::string& typeLetter) {
    const TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    // Fields count from 1 for callers and from 0 in fields(), so field 1 is fields()[0].
    if (field < 1 || size_t(field) > reader->fields().size()) return dbase_status::kNoSuchField;
    typeLetter.assign(1, reader->fields()[field - 1].type);
    return dbase_status::kOk;
}

int DbaseLibrary::FieldName(int tableHandle, int field, std::string& name) {
    const TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    if (field < 1 || size_t(field) > reader->fields().size()) return dbase_status::kNoSuchField;
    name = reader->fields()[field - 1].name;
    return dbase_status::kOk;
}

// Copies the bytes out of the view, so the caller's text no longer depends on the reader. On
// failure record keeps its old content.
int DbaseLibrary::ReadRecord(int tableHandle, double recordNumber, std::string& record) {
    std::string_view view;
    const int status = ViewRecord(tableHandle, recordNumber, view);
    if (status == dbase_status::kOk) record.assign(view);
    return status;
}

int DbaseLibrary::ViewRecord(int tableHandle, double recordNumber, std::string_view& record) {
    TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    // The bound is the larger of the two counts, so a record that only one of them covers still
    // reaches the reader, which picks the status. With counts of 90 and 100, record 95 is passed
    // on and 101 is out of range.
    if (!isWholeNumberIn(recordNumber, 1, std::max(reader->recordCount(),
                                                   reader->statedRecordCount()))) {
        return dbase_status::kOutOfRange;
    }
    return reader->viewRecord(static_cast<uint32_t>(recordNumber), record);
}

int DbaseLibrary::ViewRecords(int tableHandle, double recordNumber, int direction, uint32_t most,
                              std::string_view& records, uint32_t& count) {
    TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    // Only the starting record is checked here; direction and most go to the reader as they are.
    if (!isWholeNumberIn(recordNumber, 1, std::max(reader->recordCount(),
                                                   reader->statedRecordCount()))) {
        return dbase_status::kOutOfRange;
    }
    return reader->viewRecords(static_cast<uint32_t>(recordNumber), direction, most, records,
                               count);
}

int DbaseLibrary::GetField(int tableHandle, int field, const std::string& record,
                           std::string& text) {
    std::string_view view;
    const int status = ViewField(tableHandle, field, record, view);
    if (status == dbase_status::kOk) text.assign(view);
    return status;
}

int DbaseLibrary::ViewField(int tableHandle, int field, std::string_view record,
                            std::string_view& text) {
    const TableReader* reader = table(tableHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    if (field < 1 || size_t(field) > reader->fields().size()) return dbase_status::kNoSuchField;
    const FieldDescriptor& descriptor = reader->fields()[field - 1];
    // A record too short for the field is refused instead of read past its end: offset 10 with
    // length 8 needs at least 18 bytes. The sum is made in size_t so that it cannot wrap in a
    // narrower type.
    if (record.size() < size_t(descriptor.offset) + descriptor.length) {
        return dbase_status::kOutOfRange;
    }
    // The view points into the caller's record and is good only while those bytes stay in place.
    text = std::string_view(record.data() + descriptor.offset, descriptor.length);
    return dbase_status::kOk;
}

// Searches every open table, not just one that goes with the index. The whole expression must be a
// field name, apart from case and surrounding blanks; a longer expression that merely contains the
// name does not match.
bool DbaseLibrary::namesDateField(const std::string& expression) const {
    const std::string name = upperCase(trimBlanks(expression));
    for (const OpenFile& file : files_) {
        if (!file.table) continue;
        for (const FieldDescriptor& field : file.table->fields()) {
            if (field.type == 'D' && upperCase(field.name) == name) return true;
        }
    }
    return false;
}

int DbaseLibrary::OpenIndex(std::string_view name, int& handle, int& keyLength) {
    handle = 0;
    std::unique_ptr<RandomAccessFile> file;
    const std::string fileName = databaseFileName(name, ".NDX");
    std::string cause;
    int status = fileSystem_.openForReading(fileName, file, cause);
    if (status != dbase_status::kOk) return openFailed(status, cause);
    const std::string opened = openedName(*file, fileName);
    OpenFile open;
    status = IndexReader::open(std::move(file), open.index);
    if (status != dbase_status::kOk) {
        return openFailed(status, opened + " is not a dBASE III index (its header is damaged, "
                                           "or another program's)");
    }
    // A dBASE III index marks number and date keys alike as numeric, so the field type in an open
    // table decides. This comes before keyTextLength() is asked, so that the length is that of the
    // final kind.
    if (open.index->keyKind() == IndexKeyKind::Numeric &&
        namesDateField(open.index->expression())) {
        open.index->setKeyKind(IndexKeyKind::Date);
    }
    // Read while open still owns the reader, as the next line moves it away. The caller's
    // keyLength is set only once the index has a handle.
    const int length = open.index->keyTextLength();
    status = addOpenedFile(std::move(open), fileName, handle);
    if (status == dbase_status::kOk) keyLength = length;
    return status;
}

int DbaseLibrary::IndexDamage(int indexHandle, std::string& what) {
    const IndexReader* reader = index(indexHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    what = reader->damage();
    return dbase_status::kOk;
}

int DbaseLibrary::IndexExpression(int indexHandle, std::string& expression) {
    const IndexReader* reader = index(indexHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    expression = reader->expression();
    return dbase_status::kOk;
}

// Mode 0 looks up key; other modes go to step unchanged. key is passed to seek twice, so a change
// there must allow for both arguments naming one string. recordNumber is written only on success.
int DbaseLibrary::IndexMove(int indexHandle, std::string& key, int mode, double& recordNumber) {
    IndexReader* reader = index(indexHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    uint32_t record = 0;
    const int status = mode == 0 ? reader->seek(key, key, record) : reader->step(mode, key, record);
    if (status == dbase_status::kOk) recordNumber = record;
    return status;
}

int DbaseLibrary::OpenMemo(std::string_view name, int& handle) {
    handle = 0;
    std::unique_ptr<RandomAccessFile> file;
    const std::string fileName = databaseFileName(name, ".DBT");
    std::string cause;
    const int status = fileSystem_.openForReading(fileName, file, cause);
    if (status != dbase_status::kOk) return openFailed(status, cause);
    OpenFile open;
    // The reader is built without a status to test, so unlike a table or an index, a memo file is
    // not refused here for its content.
    open.memo = std::make_unique<MemoReader>(std::move(file));
    return addOpenedFile(std::move(open), fileName, handle);
}

int DbaseLibrary::GetMemo(int memoHandle, std::string_view fieldText, std::string& memoText) {
    const MemoReader* reader = memo(memoHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    const double block = numericValue(fieldText);
    // Block 0 of a memo file is its header, so memos start at block 1. The upper bound is 2^32 -
    // 1, the highest that isWholeNumberIn is meant for.
    if (!isWholeNumberIn(block, 1, 4294967295.0)) return dbase_status::kOutOfRange;
    return reader->readMemo(static_cast<uint64_t>(block), memoText);
}

// Empties the slot but leaves it in files_, since erasing it would shift the handles above it. The
// caller's handle becomes 0, which table() refuses; other copies of the old number must be
// dropped, because addFile may give it to another file.
int DbaseLibrary::CloseTable(int& handle) {
    if (table(handle) == nullptr) return dbase_status::kInvalidHandle;
    files_[handle - 1].table.reset();
    handle = 0;
    return dbase_status::kOk;
}

int DbaseLibrary::CloseIndex(int& handle) {
    if (index(handle) == nullptr) return dbase_status::kInvalidHandle;
    files_[handle - 1].index.reset();
    handle = 0;
    return dbase_status::kOk;
}

int DbaseLibrary::CloseMemo(int& handle) {
    if (memo(handle) == nullptr) return dbase_status::kInvalidHandle;
    files_[handle - 1].memo.reset();
    handle = 0;
    return dbase_status::kOk;
}

}  // namespace tarnwell
