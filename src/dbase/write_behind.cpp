/*
 * Appends buffers to a file on a helper thread, in the order they were handed over. One mutex
 * guards the queue, its byte count and the flags, and one condition variable wakes both sides, so
 * each wait tests its own condition.
 */
#include "dbase/write_behind.h"

#include "dbase/helper_thread.h"

namespace tarnwell {

namespace {

// Written buffers kept for reuse (a fresh buffer costs the system new
// pages), unless they grew large.
constexpr size_t kSpareBuffers = 4;
constexpr size_t kLargestSpare = 2u << 20;

}  // namespace

WriteBehind::WriteBehind(TemporaryFile& file, size_t queuedBytes)
    : file_(file), queuedBytes_(queuedBytes) {
    // Started in the body, when the members loop() uses are already constructed.
    thread_ = startHelperThread([this] { loop(); });
}

WriteBehind::~WriteBehind() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::append(std::string& bytes) {
    if (bytes.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue lets a buffer in whatever its size; otherwise one larger than the limit could
    // wait forever.
    changed_.wait(lock, [this] { return waitingBytes_ < queuedBytes_ || waiting_.empty(); });
    waitingBytes_ += bytes.size();
    waiting_.push_back(std::move(bytes));
    bytes = std::string();
    if (!spare_.empty()) {
        bytes = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
}

void WriteBehind::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void WriteBehind::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !waiting_.empty() || stop_; });
        // Reached with an empty queue only on a stop, so buffers still queued are written first.
        if (waiting_.empty()) return;
        std::string bytes = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        // The write runs unlocked so that append() can go on meanwhile; `writing_` tells drain()
        // about the buffer already off the queue.
        lock.unlock();
        file_.write(bytes);
        const size_t written = bytes.size();
        bytes.clear();
        lock.lock();
        waitingBytes_ -= written;
        writing_ = false;
        if (spare_.size() < kSpareBuffers && bytes.capacity() <= kLargestSpare) {
            spare_.push_back(std::move(bytes));
        }
        changed_.notify_all();
    }
}

}  // namespace tarnwell
