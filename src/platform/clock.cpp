/*
 * Converts seconds to whole timer ticks, so 0.5 seconds waits 9 ticks.
 */
#include "platform/clock.h"

#include "common/basic_text.h"

namespace tarnwell {

void pauseSeconds(Clock& clock, double seconds) {
    if (seconds <= 0) return;
    clock.pauseTicks(roundHalfAway(seconds * 18));
}

}  // namespace tarnwell
