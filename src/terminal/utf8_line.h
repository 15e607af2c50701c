// The filter for a caller whose terminal takes and sends UTF-8 (/U), stacked
// on the caller's remote line: code page 437 goes out as UTF-8 (escape
// sequences are ASCII and pass unchanged), and typed UTF-8 comes in as code
// page 437.
#pragma once

#include <memory>

#include "door/caller_line.h"

namespace tarnwell {

// `line` with the UTF-8 filter on it. What comes in: a character once its
// last byte has arrived, as its code page 437 byte; a character code page
// 437 lacks, and a broken sequence (a stray continuation byte, an overlong
// form, a surrogate, a lead that starts none), as "?". DEL, which the
// Backspace key of today's terminals sends, comes in as a backspace.
std::unique_ptr<CallerLine> withUtf8Filter(std::unique_ptr<CallerLine> line);

}  // namespace tarnwell
