// The transports tarnwell-serve serves, one row each: its option, its word in
// the sysop's lines, what the door is told of its line, and whether a load
// balancer may stand before it. How each is greeted is greeting.cpp's; the
// systemd units that listen for it are made in CMakeLists.txt.
#pragma once

#include <span>
#include <string>

namespace tarnwell {

// How the caller's bytes come.
enum class Transport { Telnet, Rlogin, Raw, Stdio };

struct TransportRow {
    Transport transport;
    const char* option;  // "--telnet"
    const char* word;    // "telnet"
    // The door's switch after /H=0 for its line: "/RAW" where no telnet is
    // spoken, empty for telnet (the door's default on a socket) and for
    // standard input and output.
    const char* doorSwitch;
    // The caller comes over a network socket, so that a balancer's PROXY
    // protocol header may come first (--proxy-protocol).
    bool network;
};

// Every row, in the order the usage text names them.
std::span<const TransportRow> transportRows();

const TransportRow& transportRow(Transport transport);

// "telnet", "rlogin", "raw", "stdio".
const char* transportWord(Transport transport);

// The options of the rows that `take`, as a sentence lists them: "--telnet,
// --rlogin, --raw or --stdio".
std::string transportOptions(bool (*take)(const TransportRow& row));

}  // namespace tarnwell
