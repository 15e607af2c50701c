// The drop file, read as its name tells by the door's own readers.
#pragma once

#include "check/check_context.h"

namespace tarnwell {

// Reads the drop file the door would read (or the sample of
// context.options.dropFile in its place) into context.dropFile when its
// reader takes it, and says what the door would make of its caller. Needs
// context.config.
Findings checkDropFile(CheckContext& context);

}  // namespace tarnwell
