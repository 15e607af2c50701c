// The drop files that are plain text read line by line: WildCat's
// CALLINFO.BBS and DORINFOx.DEF.
//
// Each line is taken whole, leading blanks and commas kept; a line ends at
// CR LF, CR or LF. Lines the reader does not use are read and thrown away;
// lines after the last one it uses are never read. A file with fewer lines
// throws RunTimeError 62 (input past end of file). A file that cannot be
// read throws the file system's error (53 not found, ...).
#pragma once

#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// CALLINFO.BBS (31 lines used). The door reads it in error scope 1003.
//   line 1   userName: the whole line, exactly "Sysop" made "SYSOP", then
//            three blanks appended (the name split always finds a blank)
//   line 4   securityLevel, as text
//   line 6   graphicsMode 2 when it begins with "COL" (exact case), else 1
//   line 27  numeric value 7: 7-bit line (eightBitLine false) and plain text
//            (graphicsMode 1) whatever line 6 said; otherwise eightBitLine
//   line 28  when it begins with "LOC" (exact case) it is the connectSpeed
//   line 31  connectSpeed, unless line 28 began with "LOC"
//   localDisplay -1.
void readCallInfoFile(std::string_view file, const DropFileContext& context, Caller& caller,
                      DropFileLine& line);

// DORINFOx.DEF (12 lines used). The door reads it in error scope 1004.
//   line 4   port: exactly "COM0" or empty makes connectSpeed "0" (local)
//   line 5   connectSpeed; eightBitLine false when it contains "E"
//   line 7,8 first and last name: userName = line 7, a blank, line 8
//   line 10  graphicsMode 2 for value 2, and for value 1 when no node number
//            was given on the command line (context.nodeGiven); otherwise 1
//   line 11  securityLevel, as text
//   line 12  unused, but must be present
//   connectSpeed ends as its numeric value in print form (" 2400" for
//   "2400 BAUD,N,8,1"); localDisplay -1.
void readDorInfoFile(std::string_view file, const DropFileContext& context, Caller& caller,
                     DropFileLine& line);

}  // namespace tarnwell
