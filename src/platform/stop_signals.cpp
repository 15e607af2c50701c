/*
 * Turns signals into two flags that ordinary code polls: SIGINT sets one, SIGHUP and SIGTERM the
 * other. The handler only stores to a sig_atomic_t, which is allowed at any point of interruption,
 * and the flags stay set until cleared.
 */
#include "platform/stop_signals.h"

#include <csignal>

namespace tarnwell {

namespace {

volatile std::sig_atomic_t stopped = 0;
volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteStopSignal(int signalNumber) {
    if (signalNumber == SIGINT) {
        interrupted = 1;
    } else {
        stopped = 1;
    }
}

}  // namespace

void watchStopSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocked read or write ends with EINTR, giving its caller a chance to
    // test the flags.
    action.sa_flags = 0;
    ::sigaction(SIGHUP, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A door started with SIGINT ignored (a background job) keeps it ignored.
    struct sigaction previous {};
    if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        ::sigaction(SIGINT, &action, nullptr);
    }
    struct sigaction ignore {};
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead of ending the
    // process.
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

void clearStopSignal() {
    stopped = 0;
    interrupted = 0;
}

}  // namespace tarnwell
