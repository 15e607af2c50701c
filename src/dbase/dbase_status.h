// The statuses the dBASE operations return. 0 is success; the file errors are
// the DOS error numbers of dos_error (files/files.h), so that the number a
// sysop sees means what DOS meant.
#pragma once

#include "files/files.h"

namespace tarnwell {

namespace dbase_status {
inline constexpr int kOk = 0;
inline constexpr int kInvalidHandle = 104;
inline constexpr int kOutOfRange = 113;  // record number or memo block outside the file
// The file no longer holds what its header (or the file's size when it was
// opened) says it holds: a record the table counts, a memo block past the
// end of the memo file, an index block. Another program cut the file, or it
// was damaged before: the database is not whole, and what is missing is not
// an answer.
inline constexpr int kFileCut = 114;
inline constexpr int kNotATable = 115;
inline constexpr int kNoSuchField = 119;
inline constexpr int kNotAnIndex = 120;  // also an index found damaged while walking it
inline constexpr int kKeyNotFound = 122;
inline constexpr int kNoMoreEntries = 123;
inline constexpr int kKeyTooLong = 125;
}  // namespace dbase_status

}  // namespace tarnwell
