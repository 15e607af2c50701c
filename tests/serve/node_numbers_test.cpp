/*
 * Checks the leasing of node numbers through lock files in a shared folder. A NodeLease holds the
 * lowest free number from 1 up to the given count, until it is destroyed or its process ends.
 * Having no number free gives an empty optional, while a folder or lock file that cannot be used
 * throws. The fixture gives each test a temporary folder, and two tests fork a child so that the
 * locks are contested between processes.
 */
#include "serve/node_numbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarnwell {
namespace {

class NodeNumbersTest : public ::testing::Test {
protected:
    NodeNumbersTest() {
        char pattern[] = "/tmp/tarnwell-nodes-XXXXXX";
        base_ = ::mkdtemp(pattern);
        // Only named here, not created: the first take() has to make it.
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

    second.reset();
    // Number 2 is given out again although 1 and 3 are still held, so the search starts from the
    // bottom each time.
    const std::optional<NodeLease> again = NodeLease::take(folder_, 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->number(), 2) << "a node is free once its holder lets it go";

    struct stat status {};
    // The mask takes in the sticky bit: with 1777 all users can add files, but ordinary users
    // cannot remove one another's.
    ASSERT_EQ(::stat(folder_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 01777u) << "every user may add lock files";
    ASSERT_EQ(::stat((folder_ + "/NODE1.LCK").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u);
}

// Another process holds a node until it ends, however it ends.
TEST_F(NodeNumbersTest, ANodeHeldByAnotherProcessIsFreeWhenItEnds) {
    // The child writes its number only after taking it, so the read below waits until the lock is
    // held. Without this the parent could get node 1 first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::optional<NodeLease> held = NodeLease::take(folder_, 2);
        // A '0' reports that no node was had, so the parent fails on the number instead of waiting
        // for a byte.
        const char number = held ? static_cast<char>('0' + held->number()) : '0';
        [[maybe_unused]] ssize_t put = ::write(ready[1], &number, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    char number = 0;
    ASSERT_EQ(::read(ready[0], &number, 1), 1);
    EXPECT_EQ(number, '1');
    std::optional<NodeLease> mine = NodeLease::take(folder_, 2);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->number(), 2);
    mine.reset();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL runs no destructors, so the lock must go with the process itself. The waitpid before
    // this makes sure that the process is gone.
    std::optional<NodeLease> after = NodeLease::take(folder_, 2);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->number(), 1);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Instances running as different users (each its own dynamic user) share
// the numbers: a lock file another user made, closed to writing, is locked
// through a descriptor opened for reading.
TEST_F(NodeNumbersTest, InstancesOfOtherUsersShareTheNumbers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::optional<NodeLease> mine = NodeLease::take(folder_, 3);
    ASSERT_TRUE(mine);
    // Mode 0644 closes the file to writing by others. The folder above is opened up as well, since
    // mkdtemp makes it for its owner alone.
    ASSERT_EQ(::chmod((folder_ + "/NODE1.LCK").c_str(), 0644), 0);
    ::chmod(base_.c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the right to change the group is lost.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        try {
            const std::optional<NodeLease> theirs = NodeLease::take(folder_, 3);
            ::_exit(theirs ? theirs->number() : 20);
        } catch (...) {
            ::_exit(30);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The other exit codes tell the failures apart: 10 for the change of user, 20 for no free
    // node, 30 for an exception.
    EXPECT_EQ(WEXITSTATUS(status), 2) << "node 1 is seen as taken, node 2 is theirs";
}

TEST_F(NodeNumbersTest, AFolderThatCannotBeMadeIsNamed) {
    try {
        // The parent folder is missing too, and take() does not create it.
        NodeLease::take(base_ + "/missing/nodes", 2);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing/nodes"), std::string::npos);
    }
}

TEST_F(NodeNumbersTest, ALockFileThatIsNoRegularFileIsRefused) {
    std::filesystem::create_directories(folder_);
    // A FIFO in place of node 1 must raise an error, not be passed over in favour of node 2.
    ASSERT_EQ(::mkfifo((folder_ + "/NODE1.LCK").c_str(), 0666), 0);
    EXPECT_THROW(NodeLease::take(folder_, 2), std::runtime_error);
}

}  // namespace
}  // namespace tarnwell
