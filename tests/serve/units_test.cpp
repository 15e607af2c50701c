// The systemd units of tarnwell-serve as systemd itself reads them, without
// systemd running: systemd-analyze verify finds no fault (with man-db and
// without it), the bounds of a caller's instance are there, and the offline
// security analysis rates each service at most 2.0. What only a running
// systemd enforces (the limits, the sandbox) is not tried here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "serve/serve_options.h"

namespace tarnwell {
namespace {

// The units come from the build tree, not from the installed system.
const std::filesystem::path kUnits = std::filesystem::path(TARNWELL_BINARY_DIR) / "systemd";

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The status stays -1 when the command could not be started or was ended by a signal. Exit codes
// are never negative, so it cannot be mistaken for one.
struct Output {
    int status = -1;
    std::string text;
};

// Runs a shell command, its standard output and error together.
Output run(const std::string& command) {
    Output output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.text.append(buffer, got);
    // Called only after the output is read to its end; closing earlier could cut off a command
    // that is still writing. The result is a wait status, from which the exit code has to be
    // taken.
    const int status = ::pclose(pipe);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

bool haveAnalyze() {
    // The shell's own lookup, which gives a nonzero status when the program is not on the path.
    return run("command -v systemd-analyze").status == 0;
}

// The units copied with ExecStart pointing at the built tarnwell-serve, as an
// installed one would point at the installed program.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here returns from SetUp and keeps the test body from running, with folder_
        // still empty.
        if (!haveAnalyze()) GTEST_SKIP() << "systemd-analyze is missing (Debian package systemd)";
        char pattern[] = "/tmp/tarnwell-units-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (const auto& entry : std::filesystem::directory_iterator(kUnits)) {
            std::string text = readText(entry.path());
            // Replaces only the path of the program: "ExecStart=/usr/bin/tarnwell-serve --telnet"
            // keeps its arguments. The pattern cannot cross a blank, so it stays within the first
            // word. systemd-analyze verify reports a program that does not exist, hence the path
            // to the built one.
            text = std::regex_replace(text, std::regex("ExecStart=[^ ]*/tarnwell-serve"),
                                      "ExecStart=" TARNWELL_BINARY_DIR "/tarnwell-serve");
            std::ofstream(folder_ / entry.path().filename()) << text;
        }
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is no folder to remove.
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    std::string unit(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// Base names without a suffix. The tests add ".socket" and "@.service", the template from which
// systemd starts one instance for each connection when Accept=yes is set.
constexpr const char* kTransports[] = {"tarnwell-telnet", "tarnwell-rlogin"};

TEST_F(UnitsTest, EachSocketAcceptsWithLimitsAndStartsItsTemplate) {
    const struct {
        const char* socket;
        const char* listen;
        const char* option;
    } cases[] = {{"tarnwell-telnet", "ListenStream=2323", "--telnet"},
                 {"tarnwell-rlogin", "ListenStream=513", "--rlogin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.socket);
        const std::string socket = readText(unit(std::string(c.socket) + ".socket"));
        for (const char* setting :
             {c.listen, "Accept=yes", "MaxConnections=", "MaxConnectionsPerSource="}) {
            EXPECT_NE(socket.find(std::string("\n") + setting), std::string::npos) << setting;
        }
        const std::string service = readText(unit(std::string(c.socket) + "@.service"));
        EXPECT_NE(service.find(std::string("/tarnwell-serve ") + c.option + " "),
                  std::string::npos);
        for (const char* setting :
             {"StandardInput=socket", "DynamicUser=yes", "User=tarnwell-serve",
              "PrivateNetwork=yes", "NoNewPrivileges=yes", "ProtectSystem=strict", "PrivateTmp=yes",
              "StateDirectory=tarnwell-serve"}) {
            EXPECT_NE(service.find(std::string("\n") + setting), std::string::npos) << setting;
        }
    }
}

// verify runs `man` for every man: page the units name: they name none, so
// that it passes with man-db and without it (a PATH where man is missing).
TEST_F(UnitsTest, SystemdAnalyzeVerifyFindsNoFaultWithManAndWithout) {
    const std::string analyze = run("command -v systemd-analyze").text;
    const std::string withoutMan = (folder_ / "no-man").string();
    std::filesystem::create_directory(withoutMan);
    const struct {
        const char* what;
        std::string prefix;
    } ways[] = {{"man on PATH", ""}, {"no man", "env PATH='" + withoutMan + "' "}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.prefix.empty() && run("command -v man").status != 0) {
            std::cout << "man is missing (Debian package man-db): verify tried without it only\n";
            continue;
        }
        for (const char* name : kTransports) {
            SCOPED_TRACE(name);
            const Output verify = run(way.prefix + analyze.substr(0, analyze.find('\n')) +
                                      " verify '" + unit(std::string(name) + ".socket") + "' '" +
                                      unit(std::string(name) + "@.service") + "'");
            EXPECT_EQ(verify.status, 0) << verify.text;
            EXPECT_EQ(verify.text, "");
        }
    }
}

// The number in a setting such as "RuntimeMaxSec=1451min" in `text`,
// and its unit ("min"); -1 when the setting is missing.
std::pair<long, std::string> setting(const std::string& text, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(text, found, std::regex("\n" + name + "=([0-9]+)([A-Za-z]*)\n"))) {
        return {-1, ""};
    }
    return {std::stol(found[1]), found[2]};
}

// Each caller's instance is bounded: its run time covers the longest visit
// --minutes allows (1440) and the longest --wait (600 s) for the greeting;
// memory and tasks have room for tarnwell-serve and the door (2 tasks, a few
// MB) and no more than a few times that. verify (above) has read the values.
TEST_F(UnitsTest, ACallersInstanceIsBounded) {
    for (const char* name : kTransports) {
        SCOPED_TRACE(name);
        const std::string service = readText(unit(std::string(name) + "@.service"));
        const auto [minutes, per] = setting(service, "RuntimeMaxSec");
        EXPECT_EQ(per, "min");
        EXPECT_GE(minutes, 1440 + 600 / 60);
        EXPECT_LE(minutes, 1440 + 600 / 60 + 5) << "a hung instance is ended soon after";
        const auto [memory, size] = setting(service, "MemoryMax");
        EXPECT_EQ(size, "M");
        EXPECT_GE(memory, 32);
        EXPECT_LE(memory, 256);
        const auto [tasks, none] = setting(service, "TasksMax");
        EXPECT_EQ(none, "");
        EXPECT_GE(tasks, 4);
        EXPECT_LE(tasks, 16);
    }
}

// The highest --nodes tarnwell-serve takes: the most callers one machine
// (one state folder) serves at once.
int mostNodes() {
    const auto takes = [](int nodes) {
        return parseServeArguments({"--telnet", "--nodes=" + std::to_string(nodes), "d"}, "/s")
                   .command == ServeCommand::Run;
    };
    int most = 1;
    while (most < 100000 && takes(most + 1)) ++most;
    return most;
}

// Each socket takes as many connections as one machine holds: every node
// tarnwell-serve allows, with room for callers still in the greeting (a
// waiting caller costs no CPU and about 0.4 MB, so the nodes are the bound),
// but not without end; one address takes only a few, so that it takes more
// than a hundred addresses to fill the port.
TEST_F(UnitsTest, TheSocketsHoldWhatOneMachineHoldsAndOneSourceAFew) {
    const int nodes = mostNodes();
    EXPECT_EQ(nodes, 999);
    for (const char* name : kTransports) {
        SCOPED_TRACE(name);
        const std::string socket = readText(unit(std::string(name) + ".socket"));
        const auto [connections, none] = setting(socket, "MaxConnections");
        EXPECT_EQ(none, "");
        EXPECT_GE(connections, nodes + 16) << "every node and callers giving their name";
        EXPECT_LE(connections, 2 * 1024);
        const auto [perSource, unit] = setting(socket, "MaxConnectionsPerSource");
        EXPECT_EQ(unit, "");
        EXPECT_GE(perSource, 1);
        EXPECT_LE(perSource, 8);
        EXPECT_GE(connections / perSource, 100);
    }
}

// Options for one transport's service alone (--proxy-protocol for the one a
// load balancer fronts) come from its own drop-in, after the shared ones.
TEST_F(UnitsTest, EachTransportTakesOptionsOfItsOwn) {
    for (const char* name : kTransports) {
        SCOPED_TRACE(name);
        const std::string service = readText(unit(std::string(name) + "@.service"));
        EXPECT_NE(
            service.find(" $TARNWELL_SERVE_OPTIONS $TARNWELL_TRANSPORT_OPTIONS ${TARNWELL_DOOR}\n"),
            std::string::npos);
    }
}

TEST_F(UnitsTest, TheServiceIsRatedAtMostTwoOffline) {
    for (const char* name : kTransports) {
        SCOPED_TRACE(name);
        // With --offline=yes the unit file itself is rated, without asking a running systemd.
        const Output security = run("systemd-analyze security --offline=yes --no-pager '" +
                                    unit(std::string(name) + "@.service") + "'");
        std::smatch figure;
        // Skips the unit's name up to the colon and captures the figure: a line ending in
        // "tarnwell-telnet@.service: 1.8 OK" would give 1.8.
        const std::regex overall("Overall exposure level for [^:]*: ([0-9]+\\.[0-9])");
        ASSERT_TRUE(std::regex_search(security.text, figure, overall)) << security.text;
        const double exposure = std::stod(figure[1]);
        // Printed on success too, so the log shows how near the limit a unit is.
        std::cout << name << "@.service: exposure " << figure[1] << " (at most 2.0)\n";
        EXPECT_LE(exposure, 2.0) << security.text;
    }
}

// cmake --install puts the units under lib/systemd/system of the prefix,
// beside the program and its manual page, and the document each unit names
// (Documentation=file:) is installed where it says.
TEST_F(UnitsTest, CmakeInstallPutsTheUnitsUnderLibSystemdSystem) {
    const std::string stage = (folder_ / "stage").string();
    const Output install =
        run("DESTDIR='" + stage + "' cmake --install '" TARNWELL_BINARY_DIR "' >/dev/null");
    ASSERT_EQ(install.status, 0) << install.text;
    std::filesystem::path prefix;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stage)) {
        if (entry.path().filename() == "tarnwell-serve" &&
            entry.path().parent_path().filename() == "bin") {
            prefix = entry.path().parent_path().parent_path();
        }
    }
    ASSERT_FALSE(prefix.empty()) << "tarnwell-serve not installed";
    for (const char* file : {"lib/systemd/system/tarnwell-telnet.socket",
                             "lib/systemd/system/tarnwell-telnet@.service",
                             "lib/systemd/system/tarnwell-rlogin.socket",
                             "lib/systemd/system/tarnwell-rlogin@.service",
                             "share/man/man1/tarnwell-serve.1", "bin/tarnwell"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
    }
    const std::regex documentation("\nDocumentation=file:(/[^\n]*)");
    int documents = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(prefix / "lib" / "systemd" / "system")) {
        std::smatch named;
        const std::string text = readText(entry.path());
        ASSERT_TRUE(std::regex_search(text, named, documentation)) << entry.path();
        EXPECT_TRUE(std::filesystem::is_regular_file(stage + named[1].str()))
            << entry.path().filename() << " names " << named[1];
        ++documents;
    }
    EXPECT_GE(documents, 4);
}

}  // namespace
}  // namespace tarnwell
