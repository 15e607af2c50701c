// Appending to a file on a thread of its own, so that the system's work of
// taking the bytes (copying them into the page cache) runs beside the work
// that makes them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/temporary_file.h"

namespace tarnwell {

class WriteBehind {
public:
    // Appends to `file`, which must outlive this object. At most
    // `queuedBytes` wait at a time: append() waits for room beyond that.
    explicit WriteBehind(TemporaryFile& file, size_t queuedBytes = 8u << 20);
    // Waits for what was handed over, then ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Hands the bytes of `bytes` over to be appended after those handed
    // over before. `bytes` is left empty, with the memory of a buffer
    // written before where there is one, for the caller to fill again.
    void append(std::string& bytes);
    // Returns once every byte handed over is in the file (as far as
    // TemporaryFile::write takes it: a failure waits for its finish()).
    void drain();

private:
    void loop();

    TemporaryFile& file_;
    size_t queuedBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_;  // written buffers, for append() to hand back
    size_t waitingBytes_ = 0;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tarnwell
