#include "line/gathering_stream.h"

namespace tarnwell {

bool GatheringStream::carrier() {
    const bool present = below_->carrier();
    if (!present) flush();
    return present;
}

// The door is about to wait when no byte waits for it.
bool GatheringStream::hasInput() {
    if (below_->hasInput()) return true;
    flush();
    return false;
}

void GatheringStream::write(std::string_view bytes) {
    gathered_.append(bytes);
    if (gathered_.size() >= kGatherBytes) flush();
}

void GatheringStream::flush() {
    if (gathered_.empty()) return;
    std::string bytes;
    bytes.swap(gathered_);
    below_->write(bytes);
    bytes.clear();
    if (gathered_.empty()) gathered_.swap(bytes);  // keeps the buffer's room
}

void GatheringStream::close() {
    flush();
    below_->close();
}

}  // namespace tarnwell
