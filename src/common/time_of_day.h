// The time of day in whole seconds, from a clock text.
#pragma once

#include <string_view>

namespace tarnwell {

// 3600 x hours + 60 x minutes + seconds of a clock text "hh:mm:ss", each
// field taken by its numeric value, cut to a whole number. 0 at midnight.
long timeOfDay(std::string_view clockText);

}  // namespace tarnwell
