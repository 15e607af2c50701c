// Starting the door: a start that fails is the project's numbered error, its
// cause the sentence the sysop's log reads, and nothing is left running.
#include "serve/door_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

// Gives each test a temporary directory of its own, made in the constructor and removed with all
// its content in the destructor.
class DoorStartTest : public ::testing::Test {
protected:
    DoorStartTest() {
        char pattern[] = "/tmp/tarnwell-start-XXXXXX";
        base_ = ::mkdtemp(pattern);
    }
    ~DoorStartTest() override { std::filesystem::remove_all(base_); }

    std::string base_;
};

TEST_F(DoorStartTest, AStartThatFailsNamesTheStepThePathAndTheReason) {
    // The file is made executable below, so the start gets past the permission check and fails on
    // the content: plain text is neither a binary nor a script with an interpreter line.
    const std::string notADoor = base_ + "/not-a-door";
    std::ofstream(notADoor) << "plain text\n";
    ::chmod(notADoor.c_str(), 0755);
    // Each case breaks one thing only: the missing directory is paired with a program that exists,
    // and the bad programs with a directory that does. A missing path maps to FileNotFound, while
    // the format error has no number of its own and becomes UnknownSystemError.
    const struct {
        const char* what;
        std::string program;
        std::string directory;
        std::string cause;
        ErrorCode code;
    } cases[] = {
        {"no such directory", "/bin/true", base_ + "/missing",
         "cannot enter the door directory " + base_ + "/missing: No such file or directory",
         ErrorCode::FileNotFound},
        {"no such program", base_ + "/missing", base_,
         "cannot start the door " + base_ + "/missing: No such file or directory",
         ErrorCode::FileNotFound},
        {"a file that is no program", notADoor, base_,
         "cannot start the door " + notADoor + ": Exec format error",
         ErrorCode::UnknownSystemError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DoorStart start;
        start.program = c.program;
        start.directory = c.directory;
        try {
            // A failed start must throw here, in the caller; returning an exit code would reach
            // FAIL.
            runDoor(start);
            FAIL() << "started";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(std::string(error.what()), c.cause);
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

// What the door is given: its arguments, its folder, the environment with
// the server's variables added or replaced (each once), the descriptors it
// keeps, and signals at their defaults; its exit code comes back.
TEST_F(DoorStartTest, TheDoorGetsItsArgumentsFolderEnvironmentAndDescriptors) {
    const std::string folder = base_ + "/door";
    std::filesystem::create_directory(folder);
    ::setenv("TARNWELL_START_TEST_KEPT", "kept", 1);
    ::setenv("TARNWELL_START_TEST_REPLACED", "old", 1);
    // Both descriptors are opened close-on-exec, so the door sees one only if the start passes it
    // on. Just the first is listed in inherited; the second must not show up.
    const int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int closed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    ASSERT_GE(closed, 0);
    // As tarnwell-serve ignores SIGPIPE; SIGTERM ignored too, to see it reset.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    DoorStart start;
    start.program = "/bin/sh";
    start.directory = folder;
    // After -c and the script, "door" becomes $0 and "first argument" $1. The script writes to a
    // relative name, so its report lands in the start directory. /proc/$$/environ holds the
    // environment the shell was started with, separated by zero bytes; tr makes lines of it, and
    // sort fixes their order, so a variable given twice would show as two lines.
    start.arguments = {"-c",
                       "{ echo \"$1|$(pwd)\"; tr '\\0' '\\n' < /proc/$$/environ"
                       " | grep '^TARNWELL_START_TEST_' | sort;"
                       " [ -e /proc/self/fd/" +
                           std::to_string(kept) +
                           " ] && echo kept;"
                           " [ -e /proc/self/fd/" +
                           std::to_string(closed) +
                           " ] && echo leaked;"
                           " grep '^SigIgn' /proc/$$/status; } > seen; exit 7",
                       "door", "first argument"};
    start.environment = {{"TARNWELL_START_TEST_REPLACED", "new"},
                         {"TARNWELL_START_TEST_ADDED", "added"}};
    start.inherited = {kept};
    // The door's exit code is returned, so the door has ended and its report is complete when it
    // is read below.
    const int code = runDoor(start);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::close(kept);
    ::close(closed);
    ::unsetenv("TARNWELL_START_TEST_KEPT");
    ::unsetenv("TARNWELL_START_TEST_REPLACED");
    EXPECT_EQ(code, 7);
    std::ifstream seen(folder + "/seen");
    const std::string text((std::istreambuf_iterator<char>(seen)), {});
    // Everything before this line is compared as a whole, so an extra "leaked" or a doubled
    // variable fails the test. The label is 8 characters long, and the hexadecimal mask starts
    // right after it.
    const size_t ignored = text.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, ignored), "first argument|" + folder +
                                           "\n"
                                           "TARNWELL_START_TEST_ADDED=added\n"
                                           "TARNWELL_START_TEST_KEPT=kept\n"
                                           "TARNWELL_START_TEST_REPLACED=new\n"
                                           "kept\n");
    // The signals the server handles or ignores are the door's defaults.
    const unsigned long long mask = std::stoull(text.substr(ignored + 8), nullptr, 16);
    // Signal n is bit n - 1 of the mask. SIGPIPE (13) and SIGTERM (15), both ignored above, would
    // give 0x1000 + 0x4000 = 0x5000 if they were handed on unchanged.
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
        EXPECT_EQ(mask & (1ULL << (signal - 1)), 0U) << "signal " << signal << " ignored";
    }
}

TEST_F(DoorStartTest, TheCallsFolderIsRefusedWhereItCannotBeMade) {
    // The parent folder is missing too, and it is not created on the way: the error names the full
    // path asked for, in its text and in file().
    const std::string folder = base_ + "/missing/NODE1";
    try {
        PrivateFolder made(folder);
        FAIL() << "made";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot make the folder " + folder + ": No such file or directory");
        EXPECT_EQ(error.file(), folder);
    }
}

}  // namespace
}  // namespace tarnwell
