/*
 * Checks which state folders the server accepts, and what it says of the others.
 * prepareStateFolders makes what is missing and returns an empty string when all is well,
 * otherwise a sentence naming the cause. The tests build real folders with chosen modes, owners
 * and links, then compare that sentence. Those that need a folder of another user are skipped
 * unless run as root.
 */
#include "serve/state_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tarnwell {
namespace {

// GoogleTest builds a new fixture for each test, so each has a base folder of its own. state_ is
// only a name at first; a test creates it, or leaves that to prepareStateFolders.
class StateFoldersTest : public ::testing::Test {
protected:
    StateFoldersTest() {
        char pattern[] = "/tmp/tarnwell-state-XXXXXX";
        base_ = ::mkdtemp(pattern);
        state_ = base_ + "/state";
    }
    ~StateFoldersTest() override { std::filesystem::remove_all(base_); }

    // Keeps the permission bits and the sticky bit but drops the file type, so a folder with
    // st_mode 041777 gives 01777. stat follows links, and a path that cannot be read gives 0.
    static mode_t modeOf(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    std::string base_;
    std::string state_;
};

TEST_F(StateFoldersTest, MissingFoldersAreMade) {
    // The mask belongs to the whole process: it is fixed so that the modes below do not depend on
    // the shell that started the tests, and put back afterwards.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(prepareStateFolders(state_), "");
    ::umask(mask);
    EXPECT_EQ(modeOf(state_), 0755u);
    EXPECT_EQ(modeOf(nodeFolderOf(state_)), 0700u);
    EXPECT_EQ(prepareStateFolders(state_), "") << "made once, then used as they are";
    EXPECT_EQ(callFolderOf(state_, 7), state_ + "/nodes/NODE7");
}

// Under systemd's DynamicUser= the state folder is a link into
// /var/lib/private: the folder it leads to is what counts.
TEST_F(StateFoldersTest, AStateFolderReachedByALinkIsTheFolderItLeadsTo) {
    // create_directory leaves the mode to the umask. Under 002 it would be 0775, which is refused
    // as open to the group, hence the explicit chmod.
    std::filesystem::create_directory(base_ + "/private");
    ::chmod((base_ + "/private").c_str(), 0755);
    std::filesystem::create_directory_symlink(base_ + "/private", state_);
    EXPECT_EQ(prepareStateFolders(state_), "");
    EXPECT_TRUE(std::filesystem::is_directory(base_ + "/private/nodes"));
}

// Each refusal names the folder and says what to do.
TEST_F(StateFoldersTest, AFolderThatCannotBeUsedIsRefusedWithTheFix) {
    const std::string nodes = base_ + "/state/nodes";
    // The path passed in is a column of its own, since some rows test a path other than state_.
    // Each prepare runs only inside the loop, once the leavings of the row before are gone.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string state;
        std::string cause;
    } cases[] = {
        {"open to all, as /tmp",
         [&] {
             std::filesystem::create_directory(state_);
             ::chmod(state_.c_str(), 01777);
         },
         state_,
         "the state folder " + state_ + " may be written by other users (mode 1777): chmod go-w " +
             state_},
        {"open to its group",
         [&] {
             std::filesystem::create_directory(state_);
             ::chmod(state_.c_str(), 0775);
         },
         state_,
         "the state folder " + state_ + " may be written by other users (mode 0775): chmod go-w " +
             state_},
        {"a node folder shared as before",
         [&] {
             // The state folder itself gets a good mode, so that the refusal can only come from
             // the node folder inside it.
             std::filesystem::create_directories(nodes);
             ::chmod(state_.c_str(), 0755);
             ::chmod(nodes.c_str(), 01777);
         },
         state_,
         "the node folder " + nodes + " may be written by other users (mode 1777): chmod 0700 " +
             nodes},
        {"a file", [&] { std::ofstream(state_) << "x"; }, state_,
         "the state folder " + state_ + " is not a folder"},
        {"a parent missing", [] {}, base_ + "/missing/state",
         "cannot make the state folder " + base_ + "/missing/state: No such file or directory"},
        {"a blank in the name", [] {}, base_ + "/my state",
         "the state folder " + base_ +
             "/my state has a blank in its name, which the door's command line cannot carry: "
             "choose one without"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state_);
        c.prepare();
        EXPECT_EQ(prepareStateFolders(c.state), c.cause);
    }
}

TEST_F(StateFoldersTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    std::filesystem::create_directory(state_);
    ::chmod(state_.c_str(), 0755);
    // Mode 0755 is acceptable by itself, which leaves the owner as the only cause.
    ASSERT_EQ(::chown(state_.c_str(), 65534, 65534), 0);
    const std::string cause = prepareStateFolders(state_);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". How
    // user 65534 is named depends on the machine, so only the text around it is compared.
    EXPECT_EQ(cause.rfind("the state folder " + state_ + " belongs to the user ", 0), 0u) << cause;
    EXPECT_NE(cause.find(", not to root, this server's user: chown root " + state_),
              std::string::npos)
        << cause;
}

// What prepareStateFolders says when run as user 65534 (nobody).
std::string preparedAsNobody(const std::string& state) {
    // The user is changed in a child because a process that gives up root this way cannot take it
    // back, and later tests may need it. The answer returns through the pipe.
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the process has no right to change it. _exit ends the
        // child without running the test program's own cleanup.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        const std::string cause = prepareStateFolders(state);
        [[maybe_unused]] const ssize_t put = ::write(answer[1], cause.data(), cause.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    // The parent must have closed its write end by now, or read would never report the end and the
    // loop would hang.
    std::string cause;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(answer[0], buffer, sizeof buffer)) > 0) cause.append(buffer, got);
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return cause;
}

// Root's folder is one a server may be given, but only when it may write
// there: a node folder root made for itself is refused by name.
TEST_F(StateFoldersTest, AFolderThisUserMayNotWriteInIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(base_.c_str(), 0755);
    // mkdtemp makes base_ with mode 0700, so it had to be opened before another user could reach
    // anything below it.
    std::filesystem::create_directories(nodeFolderOf(state_));
    ::chmod(state_.c_str(), 0755);
    // Only the state folder changes hands. The node folder stays root's, so the check of the first
    // passes and the second is refused.
    ASSERT_EQ(::chown(state_.c_str(), 65534, 65534), 0);
    const std::string cause = preparedAsNobody(state_);
    EXPECT_EQ(cause.rfind("this server's user ", 0), 0u) << cause;
    EXPECT_NE(cause.find(" may not write in the node folder " + nodeFolderOf(state_) + ": chown "),
              std::string::npos)
        << cause;
}

}  // namespace
}  // namespace tarnwell
