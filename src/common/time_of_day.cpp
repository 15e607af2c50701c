/*
 * Adds up fields taken at fixed positions: "01:02:03" gives 3600 + 120 + 3 = 3723.
 */
#include "common/time_of_day.h"

#include <cmath>

#include "common/basic_text.h"

namespace tarnwell {

long timeOfDay(std::string_view text) {
    // A start past the end counts as 0; substr could throw there.
    const auto field = [&](size_t start) {
        return start < text.size() ? numericValue(text.substr(start, 2)) : 0.0;
    };
    return static_cast<long>(std::trunc(3600 * field(0) + 60 * field(3) + field(6)));
}

}  // namespace tarnwell
