// Lines about tarnwell-serve's own set-up for the sysop, such as a node
// skipped because its lock file cannot be used.
#pragma once

#include <string>

#include "serve/serve_options.h"

namespace tarnwell {

// Writes `text` as one line on standard error (the journal, under systemd);
// with --stdio, where standard error is the caller's, appends it with the
// date and time to calls.log in the state folder instead (never through a
// link, never to a FIFO or device: the line is then lost).
void serverNotice(const ServeOptions& options, const std::string& text);

}  // namespace tarnwell
