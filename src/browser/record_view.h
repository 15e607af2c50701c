// The record display: one record of the table laid out by the display
// layout file, long texts word-wrapped within column 77.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/chosen_search.h"
#include "door/door.h"
#include "doorfiles/layout_file.h"

namespace tarnwell {

// What one record display gives its caller: the status of its last
// database operation (0 when it had none; a memo without text counts as
// success), and the number of layout entries it drew.
struct RecordDisplay {
    int status = 0;
    int layoutLineCount = 0;
};

// Shows record `recordNumber`, found by `search`, with the search's layout
// file. Callers show a record only after a step that found one: after a
// failed step they hand over to the not-found screen and draw nothing. A
// record that cannot be read (cut off the table, or past its records where
// the search's index led) raises run-time error 101 before anything is drawn.
//
// A field number that the field table does not cover (below 1 or above 75)
// is taken as a failed GetField (119, no such field): the label alone shows.
// Layout entries beyond the 75th field entry are drawn, but their line counts
// are not kept, so no surplus lines are blanked for them.
RecordDisplay recordView(Door& door, double recordNumber, const ChosenSearch& search);

// A field's stored text as the caller is shown it: each NUL byte (the fill
// of some writers, a record of zeros) as a blank, the rest as stored.
std::string shownFieldText(std::string_view stored);

// A stored date YYYYMMDD as MM/DD/YY; eight blanks when the result would
// begin with a blank (an empty date). A shorter text counts as padded with
// blanks.
std::string formatDate(std::string_view stored);

// Memo text without its line breaks: each soft return (8Dh) and hard return
// (CR) is taken out together with the byte after it (the return alone when
// it is the last byte). A CR LF between two words that have no blank beside
// it leaves one blank in its place, so that paragraphs keep their words
// apart; a soft return, or a CR before any other byte, leaves nothing.
std::string removeLineBreaks(std::string text);

// Where one field's text went.
struct PlacedText {
    int lineCount = 1;
    int lastRow = 0;
};

// Prints `text` at row, column: trimmed when it does not fit before column
// 78, else word-wrapped with continuation lines at column + labelLength, no
// line below row 22. A memo text that fits is padded with blanks to column
// 77. A word with no blank in the room left is broken at the column limit.
PlacedText placeText(Door& door, std::string text, int row, int column, size_t labelLength,
                     bool memo);

}  // namespace tarnwell
