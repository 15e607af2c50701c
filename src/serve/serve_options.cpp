/*
 * Turns the command line into a ServeArguments, or into the one sentence that says what is wrong
 * with it. parseServeArguments hands each argument to Parser::argument, which takes --help and
 * --version itself, passes words with two leading dashes to option and keeps the remaining one as
 * the door directory. Parser::next is shared: the loop steps it past an option, and value steps it
 * again past that option's value. Rules that span several options wait for check, so the options
 * may come in any order. The first failure ends the parse.
 */
#include "serve/serve_options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>

#include "serve/name_prompt.h"

namespace tarnwell {

namespace {

// Matches the whole option text, with no abbreviations. Null means the option is not a transport,
// and option then goes on to the other names. The pointer is into the static row table, so it
// stays valid.
const TransportRow* transportOfOption(const std::string& option) {
    for (const TransportRow& row : transportRows()) {
        if (option == row.option) return &row;
    }
    return nullptr;
}

bool every(const TransportRow&) {
    return true;
}

bool overTheNetwork(const TransportRow& row) {
    return row.network;
}

// The state of one parse. The bool methods return true to go on, and false once fail has stored
// the error, so a caller only has to pass the result up. The arguments are held by reference and
// must outlive the parser.
struct Parser {
    const std::vector<std::string>& arguments;
    size_t next = 0;
    ServeArguments result;
    int transports = 0;

    bool fail(std::string error) {
        result.command = ServeCommand::UsageError;
        result.error = std::move(error);
        return false;
    }

    // The value of an option: after "=" in the same argument, or the next one.
    std::optional<std::string> value(const std::string& option, std::optional<std::string> inline_) {
        // An inline value counts even when it is empty: --door= yields an empty string here, which
        // nonEmpty turns down later. Without one, the next argument is taken as it stands, dashes
        // or not.
        if (inline_) return inline_;
        if (next >= arguments.size()) {
            fail(option + " needs a value");
            return std::nullopt;
        }
        return arguments[next++];
    }

    bool number(const std::string& option, const std::string& text, int low, int high, int& out) {
        int parsed = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, parsed);
        // from_chars skips no blanks, takes no plus sign and stops at the first character it
        // cannot use, so "60x" is caught by stop != end and a number too big for int by error. out
        // is written only after every test has passed, so a failed option leaves the field as it
        // was.
        if (error != std::errc() || stop != end || parsed < low || parsed > high) {
            return fail(option + " takes a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not \"" + text + "\"");
        }
        out = parsed;
        return true;
    }

    bool transport(Transport which) {
        result.options.transport = which;
        // Counted as well as stored, so that check can tell none from several; the same transport
        // given twice counts as 2 and is refused.
        ++transports;
        return true;
    }

    bool option(const std::string& name, std::optional<std::string> inline_) {
        ServeOptions& o = result.options;
        const TransportRow* row = transportOfOption(name);
        const bool codePage = name == "--utf8" || name == "--cp437";
        // The flags are told apart first, so that --raw=1, or --raw= with nothing after it, fails
        // instead of losing its value unnoticed.
        const bool flag =
            row != nullptr || codePage || name == "--ssh-user" || name == "--proxy-protocol";
        if (flag && inline_) return fail(name + " takes no value");
        if (row != nullptr) return transport(row->transport);
        if (codePage) {
            const CodePage chosen = name == "--utf8" ? CodePage::Utf8 : CodePage::Cp437;
            if (o.codePage && *o.codePage != chosen)
                return fail("--utf8 and --cp437 exclude each other");
            o.codePage = chosen;
            return true;
        }
        if (name == "--ssh-user") return o.sshUser = true;
        if (name == "--proxy-protocol") return o.proxyProtocol = true;

        static const char* const kValued[] = {"--guest", "--minutes", "--security", "--nodes",
                                              "--wait", "--state-dir", "--door"};
        // Looked up before value is called, so a mistyped option at the end of the line is
        // reported as unknown and not as lacking a value. An option with a value that is added
        // below must be listed in kValued too, or it is turned down here.
        if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
            return fail("unknown option " + name);
        }
        const std::optional<std::string> text = value(name, inline_);
        if (!text) return false;
        if (name == "--guest") {
            if (!acceptableName(*text)) {
                return fail("--guest takes a name of 1 to " +
                            std::to_string(NamePrompt::kMaxNameLength) +
                            " printable characters without blanks at its ends or two together");
            }
            o.guest = *text;
            return true;
        }
        if (name == "--minutes") return number(name, *text, 1, 1440, o.minutes);
        if (name == "--security") return number(name, *text, 0, 32767, o.security);
        if (name == "--nodes") return number(name, *text, 1, 999, o.nodes);
        if (name == "--wait") return number(name, *text, 1, 600, o.waitSeconds);
        if (name == "--state-dir") return nonEmpty(name, *text, o.stateDirectory);
        if (name == "--door") return nonEmpty(name, *text, o.doorProgram);
        return fail("unknown option " + name);
    }

    bool nonEmpty(const std::string& option, const std::string& text, std::string& out) {
        if (text.empty()) return fail(option + " needs a value");
        out = text;
        return true;
    }

    bool argument(const std::string& text) {
        if (text == "--help" || text == "--version") {
            if (arguments.size() != 1) return fail(text + " stands alone");
            result.command = text == "--help" ? ServeCommand::Help : ServeCommand::Version;
            return true;
        }
        // Longer than 2, so a lone "--" is no option; like a word with a single dash, it goes on
        // to be the door directory.
        if (text.size() > 2 && text.compare(0, 2, "--") == 0) {
            // Splits at the first "=", so a value may hold more of them: --door=/a=b gives the
            // name --door and the value /a=b.
            const size_t equals = text.find('=');
            if (equals == std::string::npos) return option(text, std::nullopt);
            return option(text.substr(0, equals), text.substr(equals + 1));
        }
        if (!result.options.doorDirectory.empty()) {
            return fail("one door directory only: \"" + text + "\" is a second");
        }
        if (text.empty()) return fail("the door directory is an empty name");
        result.options.doorDirectory = text;
        return true;
    }

    bool check(const std::string& stateFromEnvironment) {
        ServeOptions& o = result.options;
        // Comes first because transport has a default: until the count is known to be 1,
        // o.transport may not be what was asked for, and the rules below would test the wrong one.
        if (transports != 1) {
            return fail("give one of " + transportOptions(every));
        }
        if (o.doorDirectory.empty()) return fail("the door directory is missing");
        if (o.sshUser && o.transport != Transport::Stdio) return fail("--ssh-user goes with --stdio");
        if (o.sshUser && o.guest) return fail("--ssh-user and --guest both name the caller");
        if (o.proxyProtocol && !transportRow(o.transport).network) {
            return fail("--proxy-protocol goes with " + transportOptions(overTheNetwork));
        }
        if (o.stateDirectory.empty()) {
            // Without a colon, find gives npos and substr keeps the whole text; "/a:/b" gives
            // "/a".
            o.stateDirectory = stateFromEnvironment.substr(0, stateFromEnvironment.find(':'));
        }
        if (o.stateDirectory.empty()) {
            return fail("no state directory: give --state-dir DIR (systemd's StateDirectory= "
                        "gives it as STATE_DIRECTORY)");
        }
        // The door runs in its own directory and is given paths in the state
        // folder (its drop file, where ERRORS.DOR goes): they start at /.
        std::error_code unknown;
        const std::filesystem::path here = std::filesystem::current_path(unknown);
        // front() needs a non-empty text, which the test above ensures. Started in /srv, "state"
        // becomes "/srv/state"; when the current directory cannot be found, the name is left as
        // given.
        if (o.stateDirectory.front() != '/' && !unknown) {
            o.stateDirectory = (here / o.stateDirectory).string();
        }
        return true;
    }
};

}  // namespace

ServeArguments parseServeArguments(const std::vector<std::string>& arguments,
                                   const std::string& stateDirectoryFromEnvironment) {
    Parser parser{arguments, 0, {}, 0};
    while (parser.next < arguments.size()) {
        // next is moved on before argument runs, so that value finds the option's own value there.
        // --help and --version leave by the next line without check, since they need neither
        // transport nor directory.
        if (!parser.argument(arguments[parser.next++])) return parser.result;
        if (parser.result.command != ServeCommand::Run) return parser.result;
    }
    // The returned bool is not needed: a failed check has already put UsageError and its sentence
    // in parser.result.
    parser.check(stateDirectoryFromEnvironment);
    return parser.result;
}

// The defaults in this text are typed by hand and repeat the initialisers of ServeOptions (60
// minutes, security 10, 64 nodes, 60 seconds), so a change to one must be made in the other.
std::string serveUsageText() {
    return "Usage: tarnwell-serve --telnet|--rlogin|--raw|--stdio [options] DOOR-DIRECTORY\n"
           "\n"
           "Serves the one caller on standard input and output (as systemd's socket\n"
           "activation with Accept=yes, or inetd, starts it) with the door Tarnwell\n"
           "in DOOR-DIRECTORY, which holds TARNWELL.DEF and is never written.\n"
           "\n"
           "  --telnet          a telnet client: character mode, the server echoing\n"
           "  --rlogin          an rlogin client: its handshake names the caller and\n"
           "                    the terminal type chooses UTF-8 or code page 437\n"
           "  --raw             plain bytes, no telnet (a WebSocket bridge, say)\n"
           "  --stdio           the caller's terminal or pipes (OpenSSH's ForceCommand)\n"
           "  --guest NAME      every caller is NAME: no question for a name\n"
           "  --ssh-user        with --stdio: the caller is the SSH account ($USER)\n"
           "  --utf8, --cp437   the caller's terminal uses UTF-8, or code page 437\n"
           "                    (default: found out from the terminal type the\n"
           "                    transport gives, or by asking the terminal)\n"
           "  --minutes N       the caller's minutes left, written in the drop file\n"
           "                    (default 60; item 12 of TARNWELL.DEF when it is less)\n"
           "  --security N      the caller's security level (default 10)\n"
           "  --state-dir DIR   where ERRORS.DOR, the node numbers and (with --stdio)\n"
           "                    calls.log are kept\n"
           "                    (default: $STATE_DIRECTORY, as systemd sets it)\n"
           "  --nodes N         callers served at once, nodes 1 to N (default 64)\n"
           "  --wait SECONDS    time for the handshake and the name (default 60)\n"
           "  --door PROGRAM    the door (default: tarnwell beside tarnwell-serve)\n"
           "  --proxy-protocol  each connection begins with a load balancer's PROXY\n"
           "                    protocol header (version 1 or 2, as HAProxy's\n"
           "                    send-proxy and send-proxy-v2 write it), which names\n"
           "                    the caller's address; a connection without a valid\n"
           "                    one is closed\n"
           "  --help, --version\n"
           "\n"
           "A line for each call goes to standard error when it ends (to calls.log\n"
           "in the state folder with --stdio). The exit code is 0 once the caller is\n"
           "gone, 1 when the door could not be started, 2 for a usage error.\n";
}

}  // namespace tarnwell
