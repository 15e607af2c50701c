// What the bench's tarnwell-serve rows share: a door (a copy of the demo)
// with the state and private folders of tarnwell-serve, the command that
// serves one telnet caller, systemd-socket-activate starting it per
// connection as the socket units do, and the clients that time a visit's
// start.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_table.h"

namespace tarnwell::bench {

// The node numbers of the bench's tarnwell-serve, as a door server with room
// for a few hundred callers gives it.
constexpr int kServeNodes = 250;
// The callers who wait at a prompt in the idle rows.
constexpr int kIdleCallers = 200;
// The prompt that ends the demo's title screen.
inline const std::string kTitlePrompt = "<Press enter to continue>";
// The end of the credit line, the last the title screen shows before its
// pause of 3 seconds: the title is shown.
inline const std::string kTitleShown = "Remote dBASE Solution";

// A door directory (a copy of the demo), a state folder and a folder for the
// private folders of tarnwell-serve, under one temporary folder removed at
// the end.
class ServeFolders {
public:
    ServeFolders();
    ~ServeFolders();
    ServeFolders(const ServeFolders&) = delete;
    ServeFolders& operator=(const ServeFolders&) = delete;
    bool ok() const { return ok_; }
    std::string serve() const;
    std::string door() const { return (base_ / "door").string(); }
    std::string state() const { return (base_ / "state").string(); }
    std::string temporary() const { return (base_ / "tmp").string(); }

private:
    std::filesystem::path base_;
    bool ok_ = false;
};

// tarnwell-serve for one telnet caller named `guest` (no name asked), with
// kServeNodes nodes, on the folders' door and state: the command of the
// telnet unit, with the state folder given as an option.
std::vector<std::string> serveCommand(const ServeFolders& folders, const std::string& guest);

// A TCP socket listening on 127.0.0.1 at a port the kernel chooses, close
// on exec; -1 when it fails.
int listenOnLoopback(sockaddr_in& address, int backlog);

// systemd-socket-activate --accept --inetd starting `command` for each
// connection, the connection on its standard input and output, as a socket
// unit with Accept=yes starts its service with StandardInput=socket. It is
// handed a loopback listener the bench made (LISTEN_FDS), so that it is
// ready at once and no port is guessed. The instances get the environment
// `environment` names (NAME=VALUE) and nothing else, as a unit's
// Environment=. In a process group of its own, stopped at the end.
class SocketActivation {
public:
    SocketActivation(const std::vector<std::string>& command,
                     const std::vector<std::string>& environment);
    ~SocketActivation();
    SocketActivation(const SocketActivation&) = delete;
    SocketActivation& operator=(const SocketActivation&) = delete;
    // False where systemd-socket-activate is missing or did not start.
    bool ok() const { return pid_ > 0; }
    const sockaddr_in& address() const { return address_; }

private:
    pid_t pid_ = -1;
    sockaddr_in address_{};
};

enum class TitleClient {
    // Answers at once what the server asks, as a modern telnet client does:
    // the offers, the terminal type (one the server does not know, so that
    // it asks the cursor question too) and the cursor position question.
    Answering,
    // Says nothing, as a raw client: the server's waits for the answers run
    // out.
    Silent,
};

// Seconds from the connect to `address` to the title shown, or a
// negative number. Then hangs up and waits until the server has ended the
// visit (closed its end), so that a visit leaves nothing running behind it.
double connectToTitle(const sockaddr_in& address, TitleClient client);

// Seconds from the connect to `address` to the first byte, or a negative
// number; then waits for the end of the program's output.
double connectToFirstByte(const sockaddr_in& address);

// kIdleCallers callers at the demo's search menu through tarnwell-serve,
// nobody typing: their rows in `table` (serve_idle_bench.cpp). While they
// wait, after their figures are taken, `whileWaiting` runs.
void measureIdleCallers(Table& table, const ServeFolders& folders,
                        const std::function<void()>& whileWaiting);

}  // namespace tarnwell::bench
