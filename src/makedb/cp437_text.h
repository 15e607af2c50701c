// What UTF-8 text becomes in code page 437, as tarnwell-makedb needs to know
// it before the writer stores it: its length (a field's width), and the
// characters the code page cannot hold, replaced for --unmappable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/value_encoding.h"

namespace tarnwell {

// The number of code page 437 characters `utf8` is stored as under
// `options` (a character given a near form counts as that form's length, one
// with no form as 1); bytes that are not UTF-8 count one each.
size_t cp437Length(std::string_view utf8, const ValueOptions& options);

// Puts `replacement` in place of each character of `utf8` that code page 437
// lacks and that `options` gives no near form; returns how many. Text that
// is not UTF-8 is left for the writer to refuse.
uint64_t replaceUnmappable(std::string& utf8, const ValueOptions& options, char replacement);

}  // namespace tarnwell
