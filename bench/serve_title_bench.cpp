// A telnet caller's way in through tarnwell-serve, started per connection by
// systemd-socket-activate --accept --inetd as the telnet socket unit starts
// it, on a copy of the demo:
//   title, answering   from the connect to the title shown (its credit line,
//                      the last before the title's pause), for a client
//                      that answers at once the server's offers, its
//                      question for the terminal type and its cursor
//                      question, against the connect to the first byte of
//                      sh -c 'echo x' started the same way
//   title, silent      the same for a client that says nothing: the
//                      greeting's waits for the answers run out; goal the
//                      greeting's promise of the title within a second, and
//                      what it costs beyond those waits against the same
//                      baseline
//   title, 200 waiting the answering client's connect to title while the
//                      idle rows' callers wait at a prompt, against the
//                      same with none waiting
#include <signal.h>

#include <cstdio>

#include "serve/greeting.h"
#include "serve_bench.h"

namespace tarnwell::bench {
namespace {

constexpr int kAnsweringRepeats = 21;
constexpr int kSilentRepeats = 9;
// Each side of the new caller's row: the median of these.
constexpr int kNewCallerRepeats = 41;

// What a silent client waits for by design: the question for the terminal
// type runs out kTerminalTypeWait from the start, then the cursor question
// kCursorAnswerWait after it is asked.
constexpr double kSilentWaits =
    std::chrono::duration<double>(kTerminalTypeWait + kCursorAnswerWait).count();
// The greeting's promise to a client that answers nothing: its first prompt
// (here the title) within a second of connecting.
constexpr double kSilentGoalSeconds = 1.0;

// The goal of a title against sh -c echo: two program starts, tarnwell-serve's
// and the door's (C++ programs of the same libraries), each at the door's
// own start-up goal (1.50x, the start-up row); the handshake's two round
// trips on loopback are tens of microseconds.
constexpr double kTitleGoal = 3.0;
// The goal of a new caller while the others wait, against none waiting:
// waiting callers sleep (the idle rows), so they take no processor from a
// newcomer; what is left is the search for a free node past the 200 taken
// (a lock file tried for each, microseconds each) and a process table 400
// entries longer. The two sides cannot alternate visit by visit (the
// callers take seconds to come and go), so the half a factor is also room
// for a shared machine's load changing between them.
constexpr double kNewCallerGoal = 1.5;

// One connect to title, counted as failed when it did not come.
double titleSeconds(const SocketActivation& serve, TitleClient client, bool& failed) {
    const double seconds = connectToTitle(serve.address(), client);
    failed = failed || seconds <= 0;
    return seconds;
}

double echoSeconds(const SocketActivation& echo, bool& failed) {
    const double seconds = connectToFirstByte(echo.address());
    failed = failed || seconds <= 0;
    return seconds;
}

std::string milliseconds(double seconds) {
    return format("%.2f ms", seconds * 1e3);
}

std::string answeringGoal() {
    return format("<= %.2fx sh -c echo", kTitleGoal);
}

std::string silentGoal() {
    return format("<= %.0f ms", kSilentGoalSeconds * 1e3);
}

void measureTitles(Table& table, const SocketActivation& serve, const SocketActivation& echo) {
    const std::string goal = answeringGoal();
    bool failed = false;
    const Paired answering = measurePaired(
        kAnsweringRepeats, [&] { return echoSeconds(echo, failed); },
        [&] { return titleSeconds(serve, TitleClient::Answering, failed); });
    if (failed) {
        table.failed("title, answering client", "demo", "no title came", goal);
    } else {
        table.add("title, answering client", "demo", milliseconds(answering.work),
                  milliseconds(answering.baseline) + " sh -c echo", answering.ratio, goal,
                  answering.ratio <= kTitleGoal);
    }
    // The silent client's figure less the waits, so that the ratio is what
    // the visit's start costs beside them (in sh -c echo's).
    failed = false;
    const Paired silent = measurePaired(
        kSilentRepeats, [&] { return echoSeconds(echo, failed); },
        [&] { return titleSeconds(serve, TitleClient::Silent, failed) - kSilentWaits; });
    if (failed) return table.failed("title, silent client", "demo", "no title came", silentGoal());
    const double shown = silent.work + kSilentWaits;
    table.add("title, silent client", "demo", milliseconds(shown),
              milliseconds(silent.baseline) + format(" echo + %.0f ms waits", kSilentWaits * 1e3),
              silent.ratio, silentGoal(), shown <= kSilentGoalSeconds);
}

// `count` connects to title of the answering client, added to `seconds`;
// false when one failed.
bool titleSeries(const SocketActivation& serve, int count, std::vector<double>& seconds) {
    bool failed = false;
    for (int i = 0; i < count && !failed; ++i) {
        seconds.push_back(titleSeconds(serve, TitleClient::Answering, failed));
    }
    return !failed;
}

}  // namespace

void measureServe(Table& table, bool idleOnly) {
    ::signal(SIGPIPE, SIG_IGN);
    const ServeFolders folders;
    const std::string waitingRows = std::to_string(kIdleCallers);
    const std::string newCaller = "title, " + waitingRows + " waiting";
    const std::string newCallerGoal = format("<= %.2fx none waiting", kNewCallerGoal);
    if (!folders.ok()) {
        return table.failed("tarnwell-serve", "demo", "no tarnwell-serve or demo", "-");
    }
    if (idleOnly) return measureIdleCallers(table, folders, {});
    const SocketActivation serve(serveCommand(folders, "New Caller"),
                                 {"TMPDIR=" + folders.temporary()});
    const SocketActivation echo({"/bin/sh", "-c", "echo x"}, {});
    if (!serve.ok() || !echo.ok()) {
        const std::string why = "no systemd-socket-activate";
        table.failed("title, answering client", "demo", why, answeringGoal());
        table.failed("title, silent client", "demo", why, silentGoal());
        measureIdleCallers(table, folders, {});
        return table.failed(newCaller, waitingRows, why, newCallerGoal);
    }
    // The programs and the demo into the page cache.
    connectToTitle(serve.address(), TitleClient::Answering);
    connectToFirstByte(echo.address());
    measureTitles(table, serve, echo);
    // None waiting: half before the callers come, half after they left.
    std::vector<double> alone, waiting;
    bool ok = titleSeries(serve, kNewCallerRepeats / 2, alone);
    bool waited = false;
    measureIdleCallers(table, folders, [&] {
        waited = true;
        ok = titleSeries(serve, kNewCallerRepeats, waiting) && ok;
    });
    ok = titleSeries(serve, kNewCallerRepeats - kNewCallerRepeats / 2, alone) && ok;
    if (!waited) {
        return table.failed(newCaller, waitingRows, "the callers did not wait", newCallerGoal);
    }
    if (!ok) {
        return table.failed(newCaller, waitingRows, "no title came", newCallerGoal);
    }
    const double ratio = median(waiting) / median(alone);
    table.add(newCaller, waitingRows, milliseconds(median(waiting)),
              milliseconds(median(alone)) + " none waiting", ratio, newCallerGoal,
              ratio <= kNewCallerGoal);
}

}  // namespace tarnwell::bench
