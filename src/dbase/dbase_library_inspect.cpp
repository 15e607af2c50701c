// What tools that check a database ask of an open index besides the door's
// operations, and what tells the door whether the files it opened are of one
// build.
#include "dbase/dbase_library.h"

#include "dbase/build_stamp.h"
#include "dbase/database_file_name.h"

namespace tarnwell {

// Answers questions about open files by handle, with a status as the return value and the result
// filled in only on kOk. BuildStamp and NamesOpenFile share openedFile, which turns the handle of
// a table, memo or index into its file and kind; IndexKind asks the index reader directly.
int DbaseLibrary::IndexKind(int indexHandle, IndexKeyKind& kind) {
    const IndexReader* reader = index(indexHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    kind = reader->keyKind();
    return dbase_status::kOk;
}

bool DbaseLibrary::openedFile(int handle, const RandomAccessFile*& file,
                              DatabaseFileKind& kind) const {
    // Handles count from 1: handle 3 is files_[2], and 0 must be refused before the subtraction
    // below.
    if (handle < 1 || size_t(handle) > files_.size()) return false;
    const OpenFile& open = files_[handle - 1];
    if (open.table) {
        file = &open.table->file();
        kind = DatabaseFileKind::Table;
    } else if (open.memo) {
        file = &open.memo->file();
        kind = DatabaseFileKind::Memo;
    } else if (open.index) {
        file = &open.index->file();
        kind = DatabaseFileKind::Index;
    } else {
        // A slot holding no reader is refused like a bad handle, with file and kind left
        // untouched.
        return false;
    }
    return true;
}

int DbaseLibrary::BuildStamp(int handle, std::string& stamp) {
    const RandomAccessFile* file = nullptr;
    DatabaseFileKind kind{};
    if (!openedFile(handle, file, kind)) return dbase_status::kInvalidHandle;
    stamp = readBuildStamp(*file, kind);
    return dbase_status::kOk;
}

int DbaseLibrary::NamesOpenFile(int handle, std::string_view name, bool& same) {
    const RandomAccessFile* file = nullptr;
    DatabaseFileKind kind{};
    if (!openedFile(handle, file, kind)) return dbase_status::kInvalidHandle;
    const std::optional<FileIdentity> held = file->identity();
    // When the open file has no identity to compare, the answer is true and the name is not looked
    // up. Otherwise identities are compared, not spellings, using the default extension of the
    // handle's own kind.
    same = !held || fileSystem_.identityOf(databaseFileName(name, defaultExtension(kind))) == held;
    return dbase_status::kOk;
}

}  // namespace tarnwell
