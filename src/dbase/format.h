// The on-disk layouts of dBASE III tables (.DBF), indexes (.NDX) and memo
// files (.DBT), stated once for the readers and the writer, with the
// little-endian byte readers and writers they use. Offsets count from 0.
//
// Readers trust none of it: every count and offset read from a file is
// checked against the file's size and the block it sits in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwell {

// ---------------------------------------------------------------------------
// Little-endian integers, the byte order of all three formats.

// The 16-bit and 32-bit unsigned integers stored at `bytes` (char or unsigned
// char); the caller has checked that 2 or 4 bytes are there.
inline uint32_t read16(const void* bytes) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t read32(const void* bytes) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends the low 16 or all 32 bits of `value`, low byte first.
inline void append16(std::string& bytes, uint32_t value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8 & 0xFF);
}
inline void append32(std::string& bytes, uint32_t value) {
    append16(bytes, value & 0xFFFF);
    append16(bytes, value >> 16);
}

// Overwrites the 2 or 4 bytes at `at`, which must lie inside `bytes`.
inline void write16(std::string& bytes, size_t at, uint32_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8 & 0xFF);
}
inline void write32(std::string& bytes, size_t at, uint32_t value) {
    write16(bytes, at, value & 0xFFFF);
    write16(bytes, at + 2, value >> 16);
}

// ---------------------------------------------------------------------------
// Table (.DBF)
//
//   offset  size
//   0       1     version: 03h, 83h when a .DBT memo file belongs to it (the
//                 low three bits are 3 for every dBASE III-compatible table)
//   1       3     date of the last update, binary YY MM DD (writers disagree
//                 on YY: year mod 100, or year - 1900)
//   4       4     number of records
//   8       2     header length: the first record starts here
//   10      2     record length, the deletion flag included
//   12      20    reserved; tarnwell-makedb puts its build stamp at 20-27
//                 (below)
//   32      32*n  field descriptors, ended by the byte 0Dh (early dBASE III
//                 follows it with a stray 00h)
//
// Field descriptor:
//   0       11    name, NUL padded
//   11      1     type letter: C, N, D, L or M
//   12      4     "data address": garbage or 0, or the field's offset in one
//                 writer; ignored
//   16      1     field length
//   17      1     decimal count
//   18      14    reserved
//
// Records follow at the header length (never found by counting descriptors),
// each a deletion flag (blank live, '*' deleted) then the fields packed in
// descriptor order without separators: field offsets are the sum of the
// lengths before them, from 1. C is left-justified and blank padded, N
// right-justified ASCII, D YYYYMMDD (blank when empty), L one of YyNnTtFf?,
// M the memo's block number in ten right-justified digits (blank: no memo).
// The file ends with 1Ah; it may be shorter or longer than the header says.
namespace dbf {
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kVersion = 0;
inline constexpr size_t kUpdateDate = 1;
inline constexpr size_t kRecordCount = 4;
inline constexpr size_t kHeaderLength = 8;
inline constexpr size_t kRecordLength = 10;
inline constexpr size_t kBuildStamp = 20;

inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kFieldName = 0;
inline constexpr size_t kFieldNameSize = 11;
inline constexpr size_t kFieldType = 11;
inline constexpr size_t kFieldLength = 16;
inline constexpr size_t kFieldDecimals = 17;

inline constexpr unsigned char kVersionMask = 0x07;  // the bits every dBASE III table has
inline constexpr unsigned char kVersionTable = 0x03;
inline constexpr unsigned char kVersionWithMemo = 0x83;
inline constexpr char kDescriptorsEnd = 0x0D;
inline constexpr char kLiveRecord = ' ';
inline constexpr char kEndOfFile = 0x1A;
// The smallest header: the fixed part, one descriptor and its terminator.
inline constexpr size_t kSmallestHeaderLength = kHeaderSize + kDescriptorSize + 1;
}  // namespace dbf

// ---------------------------------------------------------------------------
// Memo file (.DBT)
//
// Blocks of 512 bytes. Block 0 is the header: bytes 0-3 the next free block;
// byte 16 is 03h in files dBASE III writes (some writers leave it 0, others
// put the table name at byte 8). A memo starts at the beginning of its block
// (block x 512), may run over the following blocks and ends with 1Ah 1Ah
// (some writers end it with a single 1Ah). There is no length field, and the
// last block of the file is often short. Hard returns inside are CR LF; the
// editor's own line breaks are 8Dh LF. tarnwell-makedb puts its build stamp
// in the last 8 bytes of the header block (504-511).
namespace dbt {
inline constexpr size_t kBlockSize = 512;
inline constexpr size_t kNextFreeBlock = 0;
inline constexpr size_t kVersion = 16;
inline constexpr char kVersionDbase3 = 0x03;
inline constexpr size_t kBuildStamp = 504;
inline constexpr char kMemoEnd = 0x1A;
}  // namespace dbt

// ---------------------------------------------------------------------------
// Index (.NDX): blocks of 512 bytes.
//
// Block 0, the header:
//   offset  size
//   0       4     root block
//   4       4     blocks in the file, header included (next block to append)
//   8       4     reserved; writers keep a key count or a type letter here
//   12      2     key length (at most 100)
//   14      2     maximum keys per block: (512 - 4) / entry size in some
//                 writers, (512 - 8) / entry size in others
//   16      2     key type: 0 character, 1 numeric or date (8-byte double)
//   18      2     entry size: key length + 8 rounded up to a multiple of 4
//                 (only these 2 bytes: some writers keep a counter at 20)
//   22      1     reserved
//   23      1     unique flag
//   24      ...   key expression, NUL terminated
//   504     8     tarnwell-makedb's build stamp (below), past any expression
//
// Node block N starts at N x 512: bytes 0-3 the number of keys, then from
// offset 4 the entries, entry size apart: child block (4), record number (4),
// key (key length), padding. A leaf has child 0 and a record number; an
// interior node has record number 0, holds `count` keys and one more child in
// slot `count` (its key bytes unused). The first entry's child tells them
// apart. Each interior key is the greatest key of its child's subtree; keys
// ascend, equal keys in record-number order.
//
// Character keys are left-justified and blank padded. Numeric keys (type 1)
// are 8-byte IEEE doubles; dBASE stores dates as type 1 doubles holding the
// Julian day (1970-01-01 is 2440588), while at least one library indexes a
// date as an 8-byte character key YYYYMMDD.
//
// Xbase64 3.1.2 writes the rounded entry size into the header but places the
// entries key length + 8 apart; such files are told apart by probing an
// interior node at both spacings.
namespace ndx {
inline constexpr size_t kBlockSize = 512;
inline constexpr size_t kRoot = 0;
inline constexpr size_t kBlockCount = 4;
inline constexpr size_t kKeyLength = 12;
inline constexpr size_t kKeysPerBlock = 14;
inline constexpr size_t kKeyType = 16;
inline constexpr size_t kEntrySize = 18;
inline constexpr size_t kUnique = 23;
inline constexpr size_t kExpression = 24;
inline constexpr size_t kBuildStamp = 504;

inline constexpr uint32_t kCharacterKeys = 0;
inline constexpr uint32_t kNumericKeys = 1;
inline constexpr int kMaximumKeyLength = 100;

inline constexpr size_t kKeyCount = 0;       // in a node block
inline constexpr size_t kFirstEntry = 4;     // in a node block
inline constexpr size_t kChild = 0;          // in an entry
inline constexpr size_t kRecordNumber = 4;   // in an entry
inline constexpr size_t kKey = 8;            // in an entry
inline constexpr size_t kEntryOverhead = 8;  // child and record number

// The entry size writers store for `keyLength`.
inline constexpr uint32_t roundedEntrySize(uint32_t keyLength) {
    return (keyLength + kEntryOverhead + 3) & ~3u;
}
}  // namespace ndx

// ---------------------------------------------------------------------------
// The build stamp
//
// tarnwell-makedb writes the same 8 random bytes (never all zero) into the
// table (bytes 20-27 of the header, reserved for multi-user dBASE in the
// dBASE III PLUS and IV layouts, unused by FoxPro and Clipper, and left
// alone by single-user readers), the memo file and every index of one build
// (the last 8 bytes of the header block, which no reader looks at: a memo
// header holds nothing past byte 21, and an index expression ends long
// before).
// Files of one build carry the same stamp; eight zero bytes, what other
// writers leave there, mean no stamp. The door uses it to tell a table, memo
// file and indexes that belong together from a set it opened while a new
// build was being renamed into place.
inline constexpr size_t kBuildStampSize = 8;

}  // namespace tarnwell
