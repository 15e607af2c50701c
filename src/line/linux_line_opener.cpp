/*
 * Passes each call to the entry lineKindOf picks for the LineSpec, so opening and naming a line
 * follow the same choice.
 */
#include "line/linux_line_opener.h"

#include "line/line_kinds.h"

namespace tarnwell {

std::unique_ptr<ByteStream> LinuxLineOpener::open(const LineSpec& line,
                                                  std::string_view connectSpeed) {
    return lineKindOf(line).open(line, connectSpeed);
}

std::string LinuxLineOpener::deviceName(const LineSpec& line) const {
    return lineKindOf(line).deviceName(line);
}

}  // namespace tarnwell
