#include "files/mapping_ahead.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarnwell {

MappingAhead::MappingAhead(uint64_t length, MapPages mapPages)
    : length_(length), mapPages_(std::move(mapPages)) {}

MappingAhead::~MappingAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

// A thread takes its signal mask from the one that starts it: with every
// signal blocked, a signal meant for the program (a hang-up, SIGTERM, a
// timer) always reaches the program's own thread, never this one.
void MappingAhead::start() {
    started_ = true;
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    helping_ = true;  // before the thread runs, which may end it
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        helping_ = false;  // no thread to be had (a limit on threads): the pass maps alone
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

uint64_t MappingAhead::reach(uint64_t begin, uint64_t& end) {
    if (!started_) start();
    const uint64_t asked = end - begin;
    uint64_t mine = begin;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!helping_) return begin;
        const bool goesOn = begin >= claimedStart_ && begin <= claimedEnd_;
        if (goesOn && end <= claimedEnd_) {
            mine = end;  // the thread has it all
        } else {
            if (!goesOn) claimedStart_ = begin;  // a pass elsewhere
            mine = goesOn ? claimedEnd_ : begin;
            end = std::min(length_, (end + kStep - 1) / kStep * kStep);
            claimedEnd_ = end;
        }
        until_ = std::min(length_, end + std::min(kMostAhead, 16 * asked));
    }
    wake_.notify_one();
    return mine;
}

void MappingAhead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || claimedEnd_ < until_; });
        if (stopping_) return;
        const uint64_t begin = claimedEnd_;
        const uint64_t end = std::min(length_, (begin + kStep) / kStep * kStep);
        claimedEnd_ = end;
        lock.unlock();
        const bool whole = mapPages_(begin, end);
        lock.lock();
        if (!whole) {
            helping_ = false;  // the file was cut: the pass finds it alone
            return;
        }
    }
}

}  // namespace tarnwell
