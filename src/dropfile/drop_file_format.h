// The format table: everything that belongs to one kind of drop file, in one
// row. The door's start-up, its error trap and tarnwell-check all read it,
// so that a new kind is a reader beside the others and a row here.
//
// The drop-file floor: every kind of drop file, its reader and its row here,
// and the caller's record the readers fill. It may use common only; nothing
// of the door and no line.
#pragma once

#include <span>

#include "common/run_time_error.h"
#include "dropfile/drop_file_kind.h"
#include "dropfile/drop_file_reader.h"

namespace tarnwell {

struct DropFileFormat {
    DropFileKind kind;
    // Whether a drop file at this path is of this kind, judged by its name.
    // The table is asked in its order and the first row that says yes wins,
    // so a row may count on the rows above it having said no. May throw
    // RunTimeError for a name that cannot be judged.
    bool (*namedSo)(std::string_view path);
    DropFileReader read;
    // The error scope the door reads the file in, and the trap's message
    // for an error in that scope, followed by the drop file's path.
    ErrorScope scope;
    const char* trapText;
    // Its name in tarnwell-check's report ("CALLINFO.BBS (WildCat)").
    const char* name;
    // Whether the file holds the caller's security level; without one a
    // lowest admitted level above 0 refuses every caller.
    bool givesSecurityLevel;
    // Whether the file may name the caller's line (DropFileLine's socket
    // handle): the door then reads it before it chooses the console, which
    // must keep off a caller on its standard input and output.
    bool namesCallerLine;
};

// Every row, in the order the name tests are asked.
std::span<const DropFileFormat> dropFileFormats();

// The row of `kind`; null for DropFileKind::None.
const DropFileFormat* findDropFileFormat(DropFileKind kind);

// The row whose error scope is `scope`; null for the scopes of no drop file.
const DropFileFormat* findDropFileFormat(ErrorScope scope);

}  // namespace tarnwell
