// What tarnwell-serve tells the sysop, one line a note: who came on which
// node, who was sent away and why, a node skipped because its lock file
// cannot be used, and a line for each call as it ends.
#pragma once

#include <string>

#include "serve/serve_options.h"

namespace tarnwell {

// Writes one line for the sysop: to standard error, which systemd keeps in
// the journal; with --stdio, where standard error is the caller's own
// (OpenSSH hands it to the client), appended to calls.log in the state folder
// instead, after the date and time (the file is made with mode 0640, never
// written through a symbolic link or into anything but a regular file; when
// it cannot be written the line is lost, never shown to the caller).
void serverLine(const ServeOptions& options, const std::string& text);

// One call, for its line.
struct CallRecord {
    Transport transport = Transport::Telnet;
    int node = 0;        // 0: none was taken
    std::string name;    // UTF-8; empty: none was given
    std::string peer;    // "192.0.2.7:51234", "[2001:db8::7]:51234"; empty: none
    double minutes = 0;  // from the connection to its end
    std::string ending;  // "returned", "hung up", "time up", "refused", or what is known
};

// "call ended: telnet, node 2, \"Ann Lee\", from 192.0.2.7:51234, 3.5 minutes,
// returned"; "no node" and "no name" where there was none, nothing for a
// connection without a peer address.
std::string callLine(const CallRecord& call);

}  // namespace tarnwell
