// Searching a text as if its ASCII letters were upper case, without making
// the upper-cased copy: the keyword walk's test of each record.
#pragma once

#include <string_view>

namespace tarnwell {

// Whether `word` occurs in `text` with the ASCII a-z of `text` upper-cased
// (and no other byte changed), as a search of an upper-cased copy would
// say. A word holding a-z never occurs; the empty word always does. On x86
// blocks of 16 places (SSE2), or 32 where the processor has AVX2, are tried
// at once.
bool containsUpperCased(std::string_view text, std::string_view word);

}  // namespace tarnwell
