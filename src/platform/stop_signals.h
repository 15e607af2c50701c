// SIGHUP and SIGTERM: the board hangs up on the caller or tells the door to
// end. Their handler only notes the signal (it is async-signal-safe); the
// line's carrier, the console and the platform's waits look at the note, so
// that the visit ends as on a lost carrier, with its files closed.
#pragma once

namespace tarnwell {

// Installs the handler for SIGHUP and SIGTERM (without SA_RESTART, so that a
// blocked system call returns) and ignores SIGPIPE (a write to a closed
// socket or pipe then fails with EPIPE instead of ending the process).
// Calling it again does nothing.
void watchStopSignals();

// True once SIGHUP or SIGTERM has arrived.
bool stopSignalled();

// For tests: forget that a signal arrived.
void clearStopSignal();

}  // namespace tarnwell
