// The build stamp of a database's files (see format.h): made for each build
// by the writer, read back by the door to tell whether the table, memo file
// and indexes it opened belong to one build.
#pragma once

#include <string>
#include <string_view>

#include "files/files.h"

namespace tarnwell {

// 8 fresh random bytes, never all zero.
std::string newBuildStamp();

enum class DatabaseFileKind { Table, Memo, Index };

// The extension a name of that kind gets when it has none (.DBF, .DBT, .NDX).
const char* defaultExtension(DatabaseFileKind kind);

// The stamp an open file of that kind carries; empty when it carries none
// (eight zero bytes) or is too short.
std::string readBuildStamp(const RandomAccessFile& file, DatabaseFileKind kind);

// The stamp of the file `name`, found as the dBASE operations find it (the
// same name rules and default extension for its kind); empty when the file
// carries none (eight zero bytes), is too short or cannot be opened.
std::string readBuildStamp(FileSystem& files, std::string_view name, DatabaseFileKind kind);

}  // namespace tarnwell
