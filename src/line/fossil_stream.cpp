/*
 * Answers both checks by asking the driver afresh each time; nothing is cached here.
 */
#include "line/fossil_stream.h"

namespace tarnwell {

bool FossilStream::carrier() {
    return (driver_.status(port_) & FossilDriver::kStatusCarrier) != 0;
}

bool FossilStream::hasInput() {
    return driver_.peek(port_) != FossilDriver::kNothingWaiting;
}

}  // namespace tarnwell
