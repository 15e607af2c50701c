/*
 * Takes NodeLease objects in a temporary folder, with real file locks, and checks which number
 * comes back. Numbers run from 1 to the count given to take, and an empty optional means no node
 * could be had. Two tests fork a child, to show that the hold goes with the open descriptor and
 * ends when the last copy of it is closed. The last two put directories, links or a FIFO where the
 * lock files belong and check the lines handed to take's callback.
 */
#include "serve/node_numbers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

// Whether another open file holds a lock on `path`.
bool heldByAnother(const std::string& path) {
    // A path that does not exist cannot be opened and so counts as not held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock lock belongs to one opening of the file, so this fresh descriptor conflicts even
    // with a lock taken elsewhere in this same process. LOCK_NB makes the call fail instead of
    // waiting, and the close below drops a lock won here.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

class NodeNumbersTest : public ::testing::Test {
protected:
    NodeNumbersTest() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarnwell-nodes-XXXXXX";
        base_ = ::mkdtemp(pattern);
        // Only named here: take makes the folder itself, and the tests that plant something in it
        // create it first.
        folder_ = base_ + "/nodes";
    }
    ~NodeNumbersTest() override { std::filesystem::remove_all(base_); }

    std::string base_;
    std::string folder_;
};

TEST_F(NodeNumbersTest, TheLowestFreeNodeAndNoneWhenAllAreTaken) {
    std::optional<NodeLease> first = NodeLease::take(folder_, 3);
    std::optional<NodeLease> second = NodeLease::take(folder_, 3);
    std::optional<NodeLease> third = NodeLease::take(folder_, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->number(), 1);
    EXPECT_EQ(second->number(), 2);
    EXPECT_EQ(third->number(), 3);
    EXPECT_FALSE(NodeLease::take(folder_, 3)) << "all three taken";

    // Nodes 1 and 3 stay held, so 2 is the one number the next take can return.
    second.reset();
    const std::optional<NodeLease> again = NodeLease::take(folder_, 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->number(), 2) << "a node is free once its holder lets it go";

    struct stat status {};
    ASSERT_EQ(::stat(folder_.c_str(), &status), 0);
    // The mask takes in the set-id and sticky bits too, so the mode must be 0700 exactly.
    EXPECT_EQ(status.st_mode & 07777, 0700u) << "the serving user's alone";
    ASSERT_EQ(::stat((folder_ + "/NODE1.LCK").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Another process holds a node until it ends, however it ends.
TEST_F(NodeNumbersTest, ANodeHeldByAnotherProcessIsFreeWhenItEnds) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::optional<NodeLease> held = NodeLease::take(folder_, 2);
        // '0' stands for no lease, so the parent gets a byte to compare even when the child's take
        // fails.
        const char number = held ? static_cast<char>('0' + held->number()) : '0';
        [[maybe_unused]] ssize_t put = ::write(ready[1], &number, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    char number = 0;
    // Blocks until the child has its lease; without this the two processes would race for node 1.
    ASSERT_EQ(::read(ready[0], &number, 1), 1);
    EXPECT_EQ(number, '1');
    std::optional<NodeLease> mine = NodeLease::take(folder_, 2);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->number(), 2);
    mine.reset();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so the kernel has closed its descriptors and the lock is
    // gone, though SIGKILL let it run no cleanup.
    std::optional<NodeLease> after = NodeLease::take(folder_, 2);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->number(), 1);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The door inherits the lease's descriptor: the node stays taken while any
// process holds it, even once the one that took it has let it go.
TEST_F(NodeNumbersTest, ANodeStaysTakenWhileAnInheritedDescriptorIsOpen) {
    std::optional<NodeLease> lease = NodeLease::take(folder_, 2);
    ASSERT_TRUE(lease);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Forked after the take, so the child's copy shares one open file, and therefore one lock,
    // with the lease here.
    const pid_t child = ::fork();
    if (child == 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(go[0], &byte, 1);  // holds the copy until told
        ::_exit(0);
    }
    // This must do no more than close the descriptor: an explicit unlock would free the node for
    // the child's copy as well.
    lease.reset();
    std::optional<NodeLease> meanwhile = NodeLease::take(folder_, 2);
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->number(), 2) << "node 1 is held by the child's copy";
    meanwhile.reset();
    // One byte ends the child's read; the waitpid after it makes sure the child's copy is closed
    // before the next take.
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::waitpid(child, nullptr, 0);
    std::optional<NodeLease> after = NodeLease::take(folder_, 2);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->number(), 1);
    ::close(go[0]);
    ::close(go[1]);
}

// The project's numbered error, its cause the sentence the sysop's log
// reads.
TEST_F(NodeNumbersTest, AFolderThatCannotBeMadeIsNamed) {
    // The parent folder is absent too, and take does not make it, hence the "No such file or
    // directory".
    const std::string folder = base_ + "/missing/nodes";
    try {
        NodeLease::take(folder, 2);
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot make the node folder " + folder + ": No such file or directory");
        EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
        EXPECT_EQ(error.file(), folder);
    }
}

// A lock file that cannot be used is never followed, created through or
// locked: its node is skipped with one line naming it, and the next is taken.
TEST_F(NodeNumbersTest, ALockFileThatCannotBeUsedSkipsItsNode) {
    const std::string target = base_ + "/target";
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* said;
    } cases[] = {
        {"a link to a regular file",
         [&](const std::string& path) {
             std::ofstream(target) << "";
             std::filesystem::create_symlink(target, path);
         },
         "is a symbolic link"},
        {"a link to nothing",
         [&](const std::string& path) { std::filesystem::create_symlink(target, path); },
         "is a symbolic link"},
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
         "is a directory"},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder_);
        // The first case creates the target, and the link to nothing needs it absent.
        std::filesystem::remove(target);
        std::filesystem::create_directories(folder_);
        const std::string planted = folder_ + "/NODE1.LCK";
        c.plant(planted);
        std::vector<std::string> lines;
        std::optional<NodeLease> lease =
            NodeLease::take(folder_, 3, [&](const std::string& line) { lines.push_back(line); });
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->number(), 2);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "node 1 skipped: its lock file " + planted + " " + c.said + "; remove it");
        EXPECT_FALSE(heldByAnother(target)) << "the link's target was locked";
        if (c.what == std::string("a link to nothing")) {
            EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was made";
        }
    }
}

// With every lock file unusable no node is free, and each is named once.
TEST_F(NodeNumbersTest, NoNodeWhenNoLockFileCanBeUsed) {
    // Also creates folder_ itself, as the parent of the planted directory.
    std::filesystem::create_directories(folder_ + "/NODE1.LCK");
    std::filesystem::create_directories(folder_ + "/NODE2.LCK");
    int told = 0;
    EXPECT_FALSE(NodeLease::take(folder_, 2, [&](const std::string&) { ++told; }));
    EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace tarnwell
