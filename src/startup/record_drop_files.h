// The drop files read as fixed records: PCBOARD.SYS (two layouts), the RBBS
// node file and the Opus user record. Offsets count from 0 at the first byte
// of the record; 16-bit words are stored low byte first.
#pragma once

#include "door/door.h"

namespace tarnwell {

// PCBOARD.SYS, in error scope 1002, from door.config.dropFilePath; sets
// dropFileKind PcBoard. The record is the start of the file.
// Older layout (the default):
//   0  2   localDisplay = numeric value
//   10 4   connectSpeed, as it stands
//   14 27  userName, padded with blanks
//   56 2   graphics: numeric value not 0 gives graphicsMode 2, else 0
// Newer layout (door.session.pcboard14, the /P=14 switch):
//   0  2   localDisplay = numeric value
//   11 1   graphics letter: "Y" gives graphicsMode 2, anything else 1
//   18 5   connectSpeed, as it stands
//   84 25  userName, padded with blanks
// Both: eightBitLine true; securityLevel is not touched.
// Throws RunTimeError 62 when the file ends before the last field it takes.
void readPcBoardFile(Door& door);

// The RBBS node file, in error scope 1005, from door.config.dropFilePath;
// sets dropFileKind Rbbs. The file holds one 128-byte record per node,
// record 1 at offset 0; the record taken is door.session.rbbsRecord (node + 1,
// at least 2), at byte (rbbsRecord - 1) * 128.
//   0  31  userName, padded with blanks
//   41 2   line format: numeric value -1 gives eightBitLine true, else false
//   52 2   graphicsMode = numeric value (only 2 means colour)
//   57 2   localDisplay = numeric value
//   59 4   connectSpeed, as it stands
// securityLevel is not touched. Throws RunTimeError 62 when the file ends
// before the last field of that record.
void readRbbsNodeRecord(Door& door);

// The Opus user-record file, in error scope 1006, from
// door.config.dropFilePath; sets dropFileKind Opus. The record is the start
// of the file.
//   0   36  userName, with trailing bytes of value 0 removed (blanks kept)
//   138 1   flags: bit 5 (20h) set gives graphicsMode 2, clear 0
//   140 2   privilege, signed: securityLevel "16" below 0, "48" for 0, "80"
//           for 2, ... "208" for 10; any other value leaves it untouched
//   164 2   speed, unsigned: connectSpeed in the numeric print form
// A speed of exactly 9600 without carrier (carrierPresent) is a local log-on:
// portName becomes "COM0". eightBitLine true, localDisplay -1.
// Throws RunTimeError 5 (illegal function call) when the file is too short
// to hold the bytes at offsets 138 to 165.
void readOpusUserRecord(Door& door);

}  // namespace tarnwell
