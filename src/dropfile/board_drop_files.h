// The drop files today's boards write for any door: DOOR32.SYS and DOOR.SYS,
// plain text read line by line (a line ends at CR LF, CR or LF). As with the
// other text drop files, lines not used are read and thrown away, lines after
// the last one used are never read, a shorter file throws RunTimeError 62 and
// a file that cannot be read throws the file system's error (53, ...).
//
// The caller's name gets three blanks appended, as CALLINFO.BBS's does, so
// that the name split finds a blank also in a one-word name or handle; the
// split, the capitalisation and the security check are those of every kind.
// A name that is valid UTF-8 with characters above 127 (boards that store
// UTF-8 names write them so) is first turned into code page 437, characters
// the code page lacks in their nearest form (boardTextToCp437); any other
// name is taken byte for byte, as code page 437.
#pragma once

#include "dropfile/drop_file_reader.h"

namespace tarnwell {

// DOOR32.SYS (11 lines). The door reads it in error scope 1007.
//   line 1   comm type: 0 local (connectSpeed "0"), 1 serial on the port the
//            port setting names, 2 socket
//   line 2   with comm type 2, the socket handle: socketHandle, unless the
//            command line gave /H=n (context.socketHandle) or the handle is
//            negative (then the line
//            is the one the port setting names)
//   line 3   connectSpeed in the numeric print form; with comm type 1 or 2 a
//            speed below 1 is " 38400", since only comm type 0 means local
//   line 6   userName: the caller's real name
//   line 8   securityLevel, as text
//   line 9   boardMinutesLeft: the minutes the board still gives the caller,
//            when a positive number (empty, a word, 0 or below: none)
//   line 10  emulation: 1 and above (ANSI, Avatar, RIP, ...) graphicsMode 2,
//            0 (ASCII) 1
//   line 11  node: nodeNumber, when the command line gave none
//   eightBitLine true; localDisplay -1.
void readDoor32File(std::string_view file, const DropFileContext& context, Caller& caller,
                    DropFileLine& line);

// DOOR.SYS (20 lines used of its 31 or 52). The door reads it in error
// scope 1008.
//   line 1   port "COMn:"; "COM0:" (or empty) makes connectSpeed "0" (local)
//   line 2   connectSpeed in the numeric print form
//   line 3   data bits: 7 means a 7-bit line (eightBitLine false)
//   line 4   node: nodeNumber, when the command line gave none
//   line 10  userName: the caller's full name
//   line 15  securityLevel, as text
//   line 19  boardMinutesLeft, the minutes left, as DOOR32.SYS's line 9
//   line 20  "GR" graphicsMode 2; "NG" 1; "7E" 1 and a 7-bit line
//   localDisplay -1.
void readDoorSysFile(std::string_view file, const DropFileContext& context, Caller& caller,
                     DropFileLine& line);

}  // namespace tarnwell
