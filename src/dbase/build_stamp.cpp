/*
 * Makes random build stamps and reads them back from the offset that each kind of file keeps them
 * at. Eight zero bytes stand for "no stamp" on both sides, and readers get that case as an empty
 * string.
 */
#include "dbase/build_stamp.h"

#include <memory>
#include <random>

#include "dbase/database_file_name.h"
#include "dbase/format.h"

namespace tarnwell {

std::string newBuildStamp() {
    std::random_device source;
    std::string stamp(kBuildStampSize, '\0');
    // The zero-filled start makes the loop run at least once, and a draw of all zeros, which would
    // read back as no stamp, is drawn again.
    while (stamp == std::string(kBuildStampSize, '\0')) {
        for (char& byte : stamp) byte = static_cast<char>(source() & 0xFF);
    }
    return stamp;
}

const char* defaultExtension(DatabaseFileKind kind) {
    return kind == DatabaseFileKind::Table  ? ".DBF"
           : kind == DatabaseFileKind::Memo ? ".DBT"
                                            : ".NDX";
}

std::string readBuildStamp(const RandomAccessFile& file, DatabaseFileKind kind) {
    const size_t offset = kind == DatabaseFileKind::Table  ? dbf::kBuildStamp
                          : kind == DatabaseFileKind::Memo ? dbt::kBuildStamp
                                                           : ndx::kBuildStamp;
    std::string stamp(kBuildStampSize, '\0');
    if (file.readAt(offset, stamp.data(), stamp.size()) != stamp.size() ||
        stamp == std::string(kBuildStampSize, '\0')) {
        return {};
    }
    return stamp;
}

std::string readBuildStamp(FileSystem& files, std::string_view name, DatabaseFileKind kind) {
    std::unique_ptr<RandomAccessFile> file;
    // A failed open gives the same empty result as a file without a stamp.
    if (files.openForReading(databaseFileName(name, defaultExtension(kind)), file) != 0 || !file) {
        return {};
    }
    return readBuildStamp(*file, kind);
}

}  // namespace tarnwell
