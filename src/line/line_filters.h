// The filters the caller's line carries above its transport, in the order
// the bytes meet them going out: UTF-8 conversion (for a UTF-8 caller), then
// gathering, then whatever the transport stacks below (telnet's escaping).
#pragma once

#include <memory>

#include "line/byte_stream.h"
#include "line/line_spec.h"

namespace tarnwell {

// `stream` with GatheringStream on it, and Utf8Stream on that when
// utf8Caller.
std::unique_ptr<ByteStream> withCallerFilters(std::unique_ptr<ByteStream> stream,
                                              const LineSpec& line);

}  // namespace tarnwell
