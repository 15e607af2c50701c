#include "serve/serve.h"

#include <signal.h>

#include <optional>
#include <string>

#include "common/run_time_error.h"
#include "serve/descriptor_connection.h"
#include "serve/door32_writer.h"
#include "serve/door_start.h"
#include "serve/greeting.h"
#include "serve/node_numbers.h"
#include "serve/preflight.h"
#include "serve/proxy_header.h"
#include "serve/server_log.h"
#include "serve/state_folders.h"
#include "serve/transports.h"
#include "system/visit_end.h"

namespace tarnwell {

namespace {

// The file in the call's folder where the door leaves how the visit ended.
constexpr const char* kVisitEndFile = "VISIT.END";
// What a caller hears when the door cannot be opened for them.
constexpr const char* kCannotOpen =
    "\r\nSorry, the door cannot be opened now. Please call again later.\r\n";

// How long the balancer's PROXY protocol header may take to come whole. It
// is written at once as the balancer connects; the wait covers a TCP
// retransmission (proxy-protocol.txt asks for at least 3 seconds).
constexpr std::chrono::seconds kProxyHeaderWait{5};

std::vector<std::string> doorArguments(const ServeOptions& options, const GreetedCaller& caller,
                                       int node, const std::string& dropFile) {
    std::vector<std::string> arguments{std::to_string(node), "/D=" + dropFile, "/H=0"};
    const std::string line = transportRow(options.transport).doorSwitch;
    if (!line.empty()) arguments.push_back(line);
    if (caller.codePage == CodePage::Utf8) arguments.push_back("/U");
    return arguments;
}

// How the visit ended: the door's word, else what its exit tells.
std::string visitEnding(const std::optional<VisitEnd>& word, int exitCode) {
    if (word) return visitEndWord(*word);
    if (exitCode >= 128) return "ended by signal " + std::to_string(exitCode - 128);
    return "ended with exit code " + std::to_string(exitCode) + " and no word from the door";
}

// Takes a node, writes the drop file and runs the door; notes the node and
// how the visit ended in `call`.
int visit(const ServeOptions& options, Connection& connection, const DoorLauncher& launchDoor,
          const GreetedCaller& caller, CallRecord& call) {
    std::optional<NodeLease> node =
        NodeLease::take(nodeFolderOf(options.stateDirectory), options.nodes,
                        [&](const std::string& line) { serverLine(options, line); });
    if (!node) {
        connection.write("\r\nAll " + std::to_string(options.nodes) +
                         " lines are busy. Please call again later.\r\n");
        serverLine(options,
                   "all " + std::to_string(options.nodes) + " nodes are taken; caller turned away");
        call.ending = visitEndWord(VisitEnd::Refused);
        return 0;
    }
    call.node = node->number();
    PrivateFolder folder(callFolderOf(options.stateDirectory, node->number()));
    const std::string dropFile = folder.writeFile(
        "DOOR32.SYS", door32Text(servedCaller(options, caller.name, node->number())));
    const std::string endFile = folder.fileForDoor(kVisitEndFile);

    DoorStart start;
    start.program = doorProgram(options);
    start.directory = options.doorDirectory;
    start.arguments = doorArguments(options, caller, node->number(), dropFile);
    start.environment = {{"TARNWELL_LOG_DIR", options.stateDirectory},
                         {kVisitEndVariable, endFile}};
    start.inherited = {node->descriptor()};  // the node stays taken while the door runs
    serverLine(options, "node " + std::to_string(node->number()) + ": " + caller.name + " (" +
                            codePageName(caller.codePage) + ")");
    const int exitCode = launchDoor(start);
    call.ending = visitEnding(readVisitEnd(endFile), exitCode);
    return 0;
}

// With --proxy-protocol: the balancer's header, taken whole before anything
// is said to the caller and never past its end, so that it reaches neither
// the greeting nor the door. The caller's address it names goes into `call`
// (the connection's own peer stands where it names none). False when the
// connection is to end unserved (the header malformed or too long, none in
// time, the balancer gone), with a line for the sysop and the ending in
// `call`.
bool takeProxyHeader(const ServeOptions& options, Connection& connection, CallRecord& call) {
    const ServeClock::time_point deadline = connection.now() + kProxyHeaderWait;
    ProxyHeader header;
    std::string bytes;
    while (header.state() == ProxyHeader::State::Reading) {
        bytes.clear();
        const Connection::Read read = connection.readSome(deadline, header.wanted(), bytes);
        if (read == Connection::Read::Timeout) {
            serverLine(options, "no PROXY protocol header came in time");
            call.ending = visitEndWord(VisitEnd::TimeUp);
            return false;
        }
        if (read == Connection::Read::Closed) {
            call.ending = visitEndWord(VisitEnd::HungUp);
            return false;
        }
        header.take(bytes);
    }
    if (header.state() == ProxyHeader::State::Malformed) {
        serverLine(options, header.fault() + "; the connection is closed");
        call.ending = visitEndWord(VisitEnd::Refused);
        return false;
    }
    if (!header.source().empty()) call.peer = header.source();
    return true;
}

double minutesSince(const Connection& connection, ServeClock::time_point start) {
    return std::chrono::duration<double>(connection.now() - start).count() / 60;
}

// Greets the caller and runs the visit; the exit code, with what is known of
// the call noted in `call`.
int serveCaller(const ServeOptions& options, Connection& connection, const DoorLauncher& launchDoor,
                CallRecord& call) {
    const std::optional<std::string> fault = preflightFault(options);
    if (fault) serverLine(options, "the door is closed: " + *fault);
    const GreetingEnd greeting = greet(connection, options, fault.has_value());
    call.name = greeting.name;
    if (!greeting.caller) {
        call.ending = visitEndWord(greeting.ending);
        return 0;
    }
    try {
        return visit(options, connection, launchDoor, *greeting.caller, call);
    } catch (const RunTimeError& error) {
        serverLine(options, error.what());
        connection.write(kCannotOpen);
        call.ending = visitEndWord(VisitEnd::Refused);
        return 1;
    }
}

}  // namespace

int serveCall(const ServeOptions& options, Connection& connection, const DoorLauncher& launchDoor) {
    const ServeClock::time_point start = connection.now();
    CallRecord call;
    call.transport = options.transport;
    call.peer = connection.peerAddress();
    int code = 0;
    if (!options.proxyProtocol || takeProxyHeader(options, connection, call)) {
        code = serveCaller(options, connection, launchDoor, call);
    }
    call.minutes = minutesSince(connection, start);
    serverLine(options, callLine(call));
    return code;
}

int serveConnection(const ServeOptions& options, int in, int out) {
    // A caller who hangs up while a message goes out must not end us
    // unannounced; the door gets the default back.
    ::signal(SIGPIPE, SIG_IGN);
    DescriptorConnection connection(in, out);
    // Under --stdio the sysop's lines go to calls.log, never to this
    // terminal, so the call's line may be written while it is still raw.
    std::optional<RawTerminal> raw;
    if (options.transport == Transport::Stdio && connection.isTerminal()) raw.emplace(in);
    return serveCall(options, connection, runDoor);
}

}  // namespace tarnwell
