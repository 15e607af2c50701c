// Mapping a file's pages ahead of a pass forwards through its mapping, on a
// thread beside the pass.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tarnwell {

// The first pass over a fresh mapping pays for its page-table entries (one
// per 4 KiB page) about as much as for reading the bytes. With this the pass
// reads the pages it has while a thread of its own maps those that follow: a
// first pass then costs about the longer of the two, not their sum. The
// thread only maps (it never touches a byte, so a page another program cut
// off fails its mapping, never faults), keeps every signal blocked, and stays
// a bounded stretch ahead of the pass: a pass that stops early leaves little
// mapped for nothing. Without a thread (none could be started) the pass maps
// everything itself, as it would without this.
class MappingAhead {
public:
    // Maps the whole pages of the stretch [begin, end) (offsets into the
    // mapping); false when not all of them could be had (the file was cut):
    // nothing more is mapped ahead then. Called on the thread, and must be
    // safe there.
    using MapPages = std::function<bool(uint64_t begin, uint64_t end)>;

    // `length`: the mapping's, whole pages. The thread starts at the first
    // reach().
    MappingAhead(uint64_t length, MapPages mapPages);
    // Stops the thread after the stretch it is mapping, and waits for it.
    ~MappingAhead();
    MappingAhead(const MappingAhead&) = delete;
    MappingAhead& operator=(const MappingAhead&) = delete;

    // The pass is about to read [begin, end) (whole pages), going on
    // forwards after it. Returns where the part that the caller must map
    // itself starts, and moves `end` to where it ends: to the next kStep
    // boundary, so that the two threads never map pages of one page table
    // at once (they would wait for its lock in turn). The returned start is
    // `end` when the thread has all of it: its pages are then mapped or
    // being mapped, and a touch of one not yet mapped only faults it in. The
    // thread maps on past `end`, sixteen times the stretch's length ahead,
    // at most kMostAhead.
    uint64_t reach(uint64_t begin, uint64_t& end);

    static constexpr uint64_t kMostAhead = 32 << 20;
    // The thread's stretch per call, and the span of the pages of one page
    // table (2 MiB of 4 KiB pages).
    static constexpr uint64_t kStep = 2 << 20;

private:
    void start();
    void run();

    const uint64_t length_;
    const MapPages mapPages_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // [claimedStart_, claimedEnd_): mapped, or taken by the pass or the
    // thread to be mapped; the thread maps on from claimedEnd_ to until_.
    uint64_t claimedStart_ = 0;
    uint64_t claimedEnd_ = 0;
    uint64_t until_ = 0;
    bool stopping_ = false;
    bool helping_ = false;  // the thread runs and maps
    bool started_ = false;
    std::thread thread_;
};

}  // namespace tarnwell
