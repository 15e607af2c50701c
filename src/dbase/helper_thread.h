// The threads a build runs beside the program's own: they never take a stop
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), so that such a signal always
// reaches the thread that holds it while files are renamed into place, and
// ends the program only between two steps of that thread.
#pragma once

#include <thread>
#include <utility>

#include "files/output_folder.h"

namespace tarnwell {

// Starts `work` on a new thread that has the stop signals blocked (a thread
// takes its signal mask from the one that starts it).
template <typename Work>
std::thread startHelperThread(Work&& work) {
    const SignalsHeld held;
    return std::thread(std::forward<Work>(work));
}

}  // namespace tarnwell
