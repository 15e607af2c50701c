// The caller's line in the three line modes: raw sends, and one received
// byte at a time.
#pragma once

#include <optional>
#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Sends the text unchanged. ComDevice: written to the COM channel (a line
// error is tried again, up to ten times). Fossil: one fossilWriteBlock, then
// the carrier check and the time checks. Local: nothing. A line already
// closed by an exit takes nothing. For a UTF-8 caller (/U) the code page 437
// text goes out as UTF-8 (control bytes and so escape sequences unchanged).
void sendRaw(Door& door, std::string_view text);

// sendRaw of the text followed by CR.
void sendLine(Door& door, std::string_view text);

// One byte received from the caller, when one waits (ComDevice: the COM
// channel; Fossil: a peek, then fossilReceive); nothing in Local mode. From a
// UTF-8 caller (/U) one code page 437 character once its UTF-8 sequence is
// complete: "?" for a character code page 437 lacks and for a stray or
// unfinished sequence (one cut short by a plain ASCII byte is dropped).
std::optional<char> receiveFromLine(Door& door);

// Closes the COM channel in ComDevice mode (DTR stays raised); the FOSSIL
// driver stays initialised.
void closeLine(Door& door);

// The FOSSIL set-line call (00h) for the speeds of its table (300 to 38400);
// any other positive speed is set by the extended line control (1Eh) with the
// same format, and `speed` keeps its value. A speed that is not positive
// makes no call and becomes -1.
void fossilSetLine(Door& door, int32_t& speed, int parity, int stopBits, int wordLength);

}  // namespace tarnwell
