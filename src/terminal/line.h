// Raw sends to the caller's line and one received character at a time, in
// whichever line mode start-up chose (door.line).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Sends the text unchanged through the caller's line; a line whose sends are
// checked (the FOSSIL driver's) is followed by the carrier check and the time
// checks. A local session, or a line already closed by an exit, takes
// nothing. For a UTF-8 caller (/U) the line's filter sends the code page
// 437 text as UTF-8 (line/utf8_stream.h).
void sendRaw(Door& door, std::string_view text);

// Sends what the caller's line gathered (see CallerLine::flush): before the
// door pauses, waits, or works long without printing.
void sendGathered(Door& door);

// sendRaw of the text followed by CR.
void sendLine(Door& door, std::string_view text);

// One byte received from the caller, when one waits; nothing in a local
// session. From a UTF-8 caller (/U) the line's filter gives one code page
// 437 character once its UTF-8 sequence is complete (line/utf8_stream.h).
//
// The escape sequence of a key (ESC [ or ESC O, parameters, a final byte;
// ESC [ [ and a letter for the Linux console's F1 to F5) comes as its ESC
// alone: the bytes after it are dropped, at most kLongestSequence of them.
// They count only when they come with the ESC: when none waits after it, or
// the sequence stops short, the line waits kEscapeMoment for the next byte
// and, when none comes, what follows is typing again (a lone ESC, as the
// Escape key sends it). A byte that cannot stand in a sequence (a control
// character such as CR) ends it and is received as it is.
std::optional<char> receiveFromLine(Door& door);

inline constexpr std::chrono::milliseconds kEscapeMoment{100};
inline constexpr int kLongestSequence = 16;

}  // namespace tarnwell
