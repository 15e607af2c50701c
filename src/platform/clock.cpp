#include "platform/clock.h"

#include <cmath>

namespace tarnwell {

void pauseSeconds(Clock& clock, double seconds) {
    if (seconds <= 0) return;
    clock.pauseTicks(static_cast<long>(std::lround(seconds * 18)));
}

}  // namespace tarnwell
