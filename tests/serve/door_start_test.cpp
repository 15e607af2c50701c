// Starting the door: a start that fails is the project's numbered error, its
// cause the sentence the sysop's log reads, and nothing is left running.
#include "serve/door_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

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
    const std::string notADoor = base_ + "/not-a-door";
    std::ofstream(notADoor) << "plain text\n";
    ::chmod(notADoor.c_str(), 0755);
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
            runDoor(start);
            FAIL() << "started";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(std::string(error.what()), c.cause);
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

TEST_F(DoorStartTest, TheCallsFolderIsRefusedWhereItCannotBeMade) {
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
