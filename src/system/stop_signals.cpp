#include "system/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tarnwell {

namespace {

volatile std::sig_atomic_t stopped = 0;
volatile std::sig_atomic_t interrupted = 0;
// The pipe's ends, both not blocking; set before the handlers go in.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void noteStopSignal(int signalNumber) {
    if (signalNumber == SIGINT) {
        interrupted = 1;
    } else {
        stopped = 1;
    }
    // A full pipe already wakes the wait: the byte may be dropped.
    const int saved = errno;
    if (wakeWrite >= 0) {
        const ssize_t written = ::write(wakeWrite, "s", 1);
        (void)written;
    }
    errno = saved;
}

}  // namespace

void watchStopSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGHUP, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A door started with SIGINT ignored (a background job) keeps it ignored.
    struct sigaction previous {};
    if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        ::sigaction(SIGINT, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool stopSignalled() {
    return stopped != 0;
}

bool interruptSignalled() {
    return interrupted != 0;
}

void noteInterrupt() {
    interrupted = 1;
}

int signalWakeDescriptor() {
    return wakeRead;
}

void takeSignalWakeups() {
    if (wakeRead < 0) return;
    char bytes[64];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

void clearStopSignal() {
    stopped = 0;
    interrupted = 0;
    takeSignalWakeups();
}

}  // namespace tarnwell
