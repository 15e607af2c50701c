// One connection from its first byte to its end: a load balancer's PROXY
// protocol header where one is expected, the transport's handshake,
// the caller's name, a node number, the drop file, and the door.
//
// tarnwell-serve's own code: the pure readers (the PROXY protocol header,
// the rlogin handshake, the name prompt, the code page's pieces), the
// greeting, the look at the set-up, the node locks and state folders, the
// DOOR32.SYS writer, the sysop's lines, the connection and the door's start.
// It may use system, telnet, files and common (no console, no line); it
// starts the door as a program and includes nothing of it.
#pragma once

#include <functional>

#include "serve/connection.h"
#include "serve/door_start.h"
#include "serve/serve_options.h"

namespace tarnwell {

// Starts the door and waits for it: its exit code (runDoor). Throws
// RunTimeError when it cannot be started.
using DoorLauncher = std::function<int(const DoorStart& start)>;

// Serves the caller on `connection` and starts the door with `launchDoor`
// once a node is held and the drop file written (both are let go as it
// returns). Returns the exit code: 0 once the caller is gone (also when the
// connection was refused: with --proxy-protocol a balancer's header
// malformed or missing, the door closed by a broken set-up, no handshake or
// name in time, a malformed handshake, all nodes taken), 1 when the door
// could not be started. Notes for the sysop, and a line for the call as it
// ends, go through serverLine.
int serveCall(const ServeOptions& options, Connection& connection, const DoorLauncher& launchDoor);

// serveCall for the caller on `in` and `out` (standard input and output, as
// systemd or inetd hand them over) with the door as a child process; under
// --stdio a terminal there is raw while the call lasts.
int serveConnection(const ServeOptions& options, int in, int out);

}  // namespace tarnwell
