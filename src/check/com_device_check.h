// The serial device the door opens for a caller on a COM port.
#pragma once

#include "check/check_context.h"

namespace tarnwell {

// Looks at the device the caller's line plan opens, if any: it must be a
// terminal the door's user may read and write. A drop file read whose
// caller is a local log-on makes a faulty device a warning. Needs
// context.config.
Findings checkComDevice(const CheckContext& context);

}  // namespace tarnwell
