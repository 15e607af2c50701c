// tarnwell-serve: one connection, found on standard input and output as
// systemd's socket activation (Accept=yes) or inetd hand it over, served as
// a door visit. See tarnwell-serve(1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/version.h"
#include "serve/serve.h"
#include "serve/serve_options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* state = std::getenv("STATE_DIRECTORY");
    const tarnwell::ServeArguments parsed =
        tarnwell::parseServeArguments(arguments, state != nullptr ? state : "");
    switch (parsed.command) {
        case tarnwell::ServeCommand::Help:
            std::fputs(tarnwell::serveUsageText().c_str(), stdout);
            return 0;
        case tarnwell::ServeCommand::Version:
            std::printf("tarnwell-serve %s\n", tarnwell::kVersion);
            return 0;
        case tarnwell::ServeCommand::UsageError:
            std::fprintf(stderr, "tarnwell-serve: %s\nTry 'tarnwell-serve --help'.\n",
                         parsed.error.c_str());
            return tarnwell::kServeUsage;
        case tarnwell::ServeCommand::Run:
            break;
    }
    return tarnwell::serveConnection(parsed.options, STDIN_FILENO, STDOUT_FILENO);
}
