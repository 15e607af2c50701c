// The drop files read as fixed records: PCBOARD.SYS (two layouts), the RBBS
// node file and the Opus user record. Offsets count from 0 at the first byte
// of the record; 16-bit words are stored low byte first.
#pragma once

#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// PCBOARD.SYS. The door reads it in error scope 1002. The record is the
// start of the file.
// Older layout (the default):
//   0  2   localDisplay = numeric value
//   10 4   connectSpeed, as it stands
//   14 27  userName, padded with blanks
//   56 2   graphics: numeric value not 0 gives graphicsMode 2, else 0
// Newer layout (context.pcboard14, the /P=14 switch):
//   0  2   localDisplay = numeric value
//   11 1   graphics letter: "Y" gives graphicsMode 2, anything else 1
//   18 5   connectSpeed, as it stands
//   84 25  userName, padded with blanks
// Both: eightBitLine true; securityLevel is not touched.
// Throws RunTimeError 62 when the file ends before the last field it takes.
void readPcBoardFile(std::string_view file, const DropFileContext& context, Caller& caller,
                     DropFileLine& line);

// The RBBS node file. The door reads it in error scope 1005. The file holds
// one 128-byte record per node, record 1 at offset 0; the record taken is
// context.rbbsRecord (node + 1, at least 2), at byte (rbbsRecord - 1) * 128.
//   0  31  userName, padded with blanks
//   41 2   line format: numeric value -1 gives eightBitLine true, else false
//   52 2   graphicsMode = numeric value (only 2 means colour)
//   57 2   localDisplay = numeric value
//   59 4   connectSpeed, as it stands
// securityLevel is not touched. Throws RunTimeError 62 when the file ends
// before the last field of that record.
void readRbbsNodeRecord(std::string_view file, const DropFileContext& context, Caller& caller,
                        DropFileLine& line);

// The Opus user-record file. The door reads it in error scope 1006. The
// record is the start of the file.
//   0   36  userName, with trailing bytes of value 0 removed (blanks kept)
//   138 1   flags: bit 5 (20h) set gives graphicsMode 2, clear 0
//   140 2   privilege, signed: securityLevel "16" below 0, "48" for 0, "80"
//           for 2, ... "208" for 10; any other value leaves it untouched
//   164 2   speed, unsigned: connectSpeed in the numeric print form
// A speed of exactly 9600 without carrier (context.carrierPresent, asked for
// that speed only) is a local log-on: localLogOn becomes true. eightBitLine
// true, localDisplay -1.
// Throws RunTimeError 5 (illegal function call) when the file is too short
// to hold the bytes at offsets 138 to 165.
void readOpusUserRecord(std::string_view file, const DropFileContext& context, Caller& caller,
                        DropFileLine& line);

}  // namespace tarnwell
