// tarnwell-serve's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serve/code_page.h"
#include "serve/transports.h"

namespace tarnwell {

struct ServeOptions {
    Transport transport = Transport::Telnet;
    std::string doorDirectory;
    std::optional<std::string> guest;  // --guest NAME: no question
    bool sshUser = false;               // --ssh-user: named by $USER (with --stdio)
    // --utf8, --cp437: the caller's code page, not found out
    std::optional<CodePage> codePage;
    int minutes = 60;                   // --minutes: written as the minutes left
    int security = 10;                  // --security: the caller's security level
    std::string stateDirectory;         // --state-dir, else $STATE_DIRECTORY
    int nodes = 64;                     // --nodes: callers served at once
    int waitSeconds = 60;               // --wait: for the handshake and the name
    std::string doorProgram;            // --door, else tarnwell beside tarnwell-serve
    // --proxy-protocol: each connection begins with a load balancer's PROXY
    // protocol header, which names the caller's address
    bool proxyProtocol = false;
};

enum class ServeCommand { Run, Help, Version, UsageError };

struct ServeArguments {
    ServeCommand command = ServeCommand::Run;
    ServeOptions options;  // for Run
    std::string error;     // for UsageError: what is wrong, as a sentence
};

// Reads the arguments after the program name. Options take their value as
// the next argument or after "=" (--guest=NAME). Exactly one transport and
// one door directory are needed. `stateDirectory` is what the environment's
// STATE_DIRECTORY gives (systemd's StateDirectory=; its first path when it
// names several), used when --state-dir is not given; without either it is a
// usage error. A state directory that does not start at / is taken as
// named from the current directory, and made to start at /.
ServeArguments parseServeArguments(const std::vector<std::string>& arguments,
                                   const std::string& stateDirectoryFromEnvironment);

// The text of --help.
std::string serveUsageText();

inline constexpr int kServeUsage = 2;  // exit code of a usage error

}  // namespace tarnwell
