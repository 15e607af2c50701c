/*
 * Builds the stack from the transport up, each filter taking over the stream below. Gathering lies
 * under the conversion, so it batches converted bytes.
 */
#include "line/line_filters.h"

#include "line/gathering_stream.h"
#include "line/utf8_stream.h"

namespace tarnwell {

std::unique_ptr<ByteStream> withCallerFilters(std::unique_ptr<ByteStream> stream,
                                              const LineSpec& line) {
    auto gathered = std::make_unique<GatheringStream>(std::move(stream));
    if (line.utf8Caller) return std::make_unique<Utf8Stream>(std::move(gathered));
    return gathered;
}

}  // namespace tarnwell
