// SIGHUP and SIGTERM: the board hangs up on the caller or tells the door to
// end. SIGINT: the sysop pressed Ctrl-C on the console. Their handler only
// notes the signal and writes a byte into a pipe (both async-signal-safe);
// the line's carrier, the console and the platform's waits look at the note,
// and the door's wait (LinuxWaiter) watches the pipe, so that a signal that
// comes just before it sleeps still ends it. A stop ends the visit as on a
// lost carrier; an interrupt ends it by the normal return to the board.
//
// The system folder: what a program of ours asks of the process itself, on
// no file, line or screen: the stop signals, the clock and its Linux side,
// the wait's interface (Waiter, WakeSource), and how a visit ended, as the
// door tells tarnwell-serve. It may use common only.
#pragma once

namespace tarnwell {

// Installs the handlers for SIGHUP, SIGTERM and SIGINT (without SA_RESTART,
// so that a blocked system call returns; SIGINT stays ignored when it was
// ignored at start) and ignores SIGPIPE (a write to a closed socket or pipe
// then fails with EPIPE instead of ending the process). Calling it again
// does nothing.
void watchStopSignals();

// The read end of the pipe the handler writes into (readable once a signal
// has come since the last takeSignalWakeups), or -1 before watchStopSignals.
int signalWakeDescriptor();

// Empties that pipe; the notes stay as they are.
void takeSignalWakeups();

// True once SIGHUP or SIGTERM has arrived.
bool stopSignalled();

// True once SIGINT has arrived or noteInterrupt was called.
bool interruptSignalled();

// Notes an interrupt as SIGINT does: for a Ctrl-C that the console reads as
// a key. Async-signal-safe.
void noteInterrupt();

// For tests: forget that a signal arrived (the pipe is emptied too).
void clearStopSignal();

}  // namespace tarnwell
