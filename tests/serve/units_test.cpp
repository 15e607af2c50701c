// The systemd units of tarnwell-serve as systemd itself reads them, without
// systemd running: systemd-analyze verify finds no fault, and the offline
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
        // The newline in front ties each setting to the start of a line, so one that is commented
        // out does not count. The two limits are looked for without a value, so changing a number
        // does not break the test. The equals sign keeps "MaxConnections=" from being satisfied by
        // "MaxConnectionsPerSource=".
        for (const char* setting :
             {c.listen, "Accept=yes", "MaxConnections=", "MaxConnectionsPerSource="}) {
            EXPECT_NE(socket.find(std::string("\n") + setting), std::string::npos) << setting;
        }
        const std::string service = readText(unit(std::string(c.socket) + "@.service"));
        // The blank after the option makes sure that it is a whole word and that another argument
        // follows.
        EXPECT_NE(service.find(std::string("/tarnwell-serve ") + c.option + " "), std::string::npos);
        for (const char* setting : {"StandardInput=socket", "DynamicUser=yes", "PrivateNetwork=yes",
                                    "NoNewPrivileges=yes", "ProtectSystem=strict", "PrivateTmp=yes",
                                    "StateDirectory=tarnwell-serve"}) {
            EXPECT_NE(service.find(std::string("\n") + setting), std::string::npos) << setting;
        }
    }
}

TEST_F(UnitsTest, SystemdAnalyzeVerifyFindsNoFault) {
    for (const char* name : kTransports) {
        SCOPED_TRACE(name);
        // Socket and template are given together, as the one refers to the other. --man=no leaves
        // out the lookup of the manual pages that the units name.
        const Output verify = run("systemd-analyze verify --man=no '" + unit(std::string(name) + ".socket") +
                                  "' '" + unit(std::string(name) + "@.service") + "'");
        EXPECT_EQ(verify.status, 0) << verify.text;
        // Warnings can come with a status of 0, so the output has to be empty as well.
        EXPECT_EQ(verify.text, "");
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
// beside the program and its manual page.
TEST_F(UnitsTest, CmakeInstallPutsTheUnitsUnderLibSystemdSystem) {
    // DESTDIR goes in front of every install path, so the real system is not touched. The stage
    // lies inside folder_ and is removed along with it.
    const std::string stage = (folder_ / "stage").string();
    const Output install =
        run("DESTDIR='" + stage + "' cmake --install '" TARNWELL_BINARY_DIR "' >/dev/null");
    ASSERT_EQ(install.status, 0) << install.text;
    std::filesystem::path prefix;
    // The prefix depends on how the build was configured, so it is found from the program:
    // stage/usr/local/bin/tarnwell-serve gives stage/usr/local. The check on "bin" passes over
    // anything else of the same name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stage)) {
        if (entry.path().filename() == "tarnwell-serve" && entry.path().parent_path().filename() == "bin") {
            prefix = entry.path().parent_path().parent_path();
        }
    }
    ASSERT_FALSE(prefix.empty()) << "tarnwell-serve not installed";
    // Paths relative to the prefix. The door program itself must be installed beside the server.
    for (const char* file :
         {"lib/systemd/system/tarnwell-telnet.socket", "lib/systemd/system/tarnwell-telnet@.service",
          "lib/systemd/system/tarnwell-rlogin.socket", "lib/systemd/system/tarnwell-rlogin@.service",
          "share/man/man1/tarnwell-serve.1", "bin/tarnwell"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
    }
}

}  // namespace
}  // namespace tarnwell
