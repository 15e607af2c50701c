#include "files/mapping_ahead.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwell {
namespace {

constexpr uint64_t kMiB = 1 << 20;

// The stretches mapped, by the pass and by the thread, and the thread's
// signal mask as it mapped. A stretch from `failFrom` on cannot be mapped.
// While held, the thread waits in its first stretch: the pass overtakes it.
class Mapped {
public:
    explicit Mapped(uint64_t failFrom = UINT64_MAX, bool held = false)
        : failFrom_(failFrom), held_(held) {}

    MappingAhead::MapPages byThread() {
        return [this](uint64_t begin, uint64_t end) {
            sigset_t mask;
            ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !held_; });
            EXPECT_GT(end, begin);
            for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGALRM, SIGCHLD, SIGUSR1}) {
                if (sigismember(&mask, signal) != 1) signalsOpen_ = true;
            }
            stretches_.emplace_back(begin, end);
            threadBytes_ += end - begin;
            changed_.notify_all();
            return end <= failFrom_;
        };
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void byPass(uint64_t begin, uint64_t end) {
        const std::lock_guard<std::mutex> lock(mutex_);
        stretches_.emplace_back(begin, end);
    }
    // Waits (a generous bound, against a hang) until the thread mapped
    // `bytes` in all.
    bool threadMapped(uint64_t bytes) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return threadBytes_ >= bytes; });
    }
    std::vector<std::pair<uint64_t, uint64_t>> sorted() {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto all = stretches_;
        std::sort(all.begin(), all.end());
        return all;
    }
    bool signalsOpen() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return signalsOpen_;
    }

private:
    const uint64_t failFrom_;
    bool held_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<uint64_t, uint64_t>> stretches_;
    uint64_t threadBytes_ = 0;
    bool signalsOpen_ = false;
};

// A pass forwards through the mapping, window by window, mapping what
// reach() leaves it. After its first window it waits until the thread has
// mapped `waitFor` bytes, so that the thread surely maps a part.
void pass(MappingAhead& ahead, Mapped& mapped, uint64_t from, uint64_t to, uint64_t window,
          uint64_t waitFor) {
    for (uint64_t begin = from; begin < to; begin += window) {
        uint64_t end = std::min(to, begin + window);
        const uint64_t mine = ahead.reach(begin, end);
        EXPECT_GE(end, std::min(to, begin + window));
        if (mine < end) mapped.byPass(mine, end);
        if (begin == from) {
            ASSERT_TRUE(mapped.threadMapped(waitFor));
        }
    }
}

// Between them the pass and the thread map every page the pass reads, and
// no page twice, in passes from the start and from elsewhere, with windows
// that do and do not fall on the thread's steps, and a pass that overtakes
// the thread.
TEST(MappingAhead, APassAndTheThreadMapEachPageOnce) {
    const struct {
        uint64_t length, from, window, waitFor;
        bool held;
    } cases[] = {
        {64 * kMiB, 0, kMiB, 4 * kMiB, false},
        {64 * kMiB + 4096 * 3, 0, 256 * 1024, 2 * kMiB, false},
        {40 * kMiB, 5 * kMiB + 4096, 3 * kMiB, 8 * kMiB, false},
        {6 * kMiB + 4096, 0, 6 * kMiB, 4096, false},  // the thread maps the last page
        {3 * 4096, 0, 4096, 0, false},                // the pass maps it all at once
        {16 * kMiB, 0, 768 * 1024, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Mapped mapped(UINT64_MAX, c.held);
        {
            MappingAhead ahead(c.length, mapped.byThread());
            pass(ahead, mapped, c.from, c.length, c.window, c.waitFor);
            mapped.release();
        }  // the thread stops here
        uint64_t covered = c.from;
        for (const auto& [begin, end] : mapped.sorted()) {
            EXPECT_EQ(begin, covered) << "a gap or an overlap at " << begin;
            EXPECT_LE(end, c.length);
            covered = std::max(covered, end);
        }
        EXPECT_EQ(covered, c.length);
        EXPECT_FALSE(mapped.signalsOpen()) << "the thread must keep every signal blocked";
    }
}

// A pass that stops after its first window leaves the thread a bounded
// stretch ahead of it: sixteen times the window, from the page table's end.
TEST(MappingAhead, TheThreadStaysABoundedStretchAhead) {
    Mapped mapped;
    {
        MappingAhead ahead(512 * kMiB, mapped.byThread());
        uint64_t end = kMiB;
        EXPECT_EQ(ahead.reach(0, end), 0u);
        EXPECT_EQ(end, MappingAhead::kStep);
        mapped.byPass(0, end);
        ASSERT_TRUE(mapped.threadMapped(16 * kMiB));
    }
    const auto all = mapped.sorted();
    EXPECT_EQ(all.back().second, MappingAhead::kStep + 16 * kMiB);
}

// A stretch the thread cannot map (the file was cut) ends its help: the
// pass maps all it reads itself from then on.
TEST(MappingAhead, AStretchThatCannotBeMappedEndsTheHelp) {
    Mapped mapped(6 * kMiB);
    MappingAhead ahead(512 * kMiB, mapped.byThread());
    uint64_t end = kMiB;
    ASSERT_EQ(ahead.reach(0, end), 0u);
    ASSERT_TRUE(mapped.threadMapped(6 * kMiB));  // 2 to 4, 4 to 6, 6 to 8 MiB failed
    // The help ends once the failure is seen; until then the thread may
    // still hold the stretch asked for.
    for (int tries = 0; tries < 100000; ++tries) {
        uint64_t to = 40 * kMiB + kMiB;
        if (ahead.reach(40 * kMiB, to) == 40 * kMiB && to == 41 * kMiB) return;
        std::this_thread::yield();
    }
    ADD_FAILURE() << "the thread's help did not end";
}

}  // namespace
}  // namespace tarnwell
