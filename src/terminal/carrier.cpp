#include "terminal/carrier.h"

namespace tarnwell {

bool carrierPresent(Door& door) {
    if (door.session.fossilDriver) {
        return (door.platform.fossil.status(door.session.fossilPort) &
                FossilDriver::kStatusCarrier) != 0;
    }
    return (door.platform.uart.readPort(door.session.modemStatusPort) & kModemStatusCarrier) != 0;
}

}  // namespace tarnwell
