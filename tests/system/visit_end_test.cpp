/*
 * Checks that a visit's ending comes back unchanged through a small file, and that both sides turn
 * down a path that is no plain file of their own. The fixture gives a test its own temporary
 * folder, so fixed names such as "target" cannot meet those of another run. The writer refuses by
 * returning false, the reader by returning an empty optional.
 */
#include "system/visit_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarnwell {
namespace {

class VisitEndTest : public ::testing::Test {
protected:
    VisitEndTest() {
        // mkdtemp puts the generated name over the six X's in place, so this must be a writable
        // array.
        char pattern[] = "/tmp/tarnwell-visit-end-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    // Runs after a failed ASSERT too, and removes symbolic links themselves, not what they point
    // to.
    ~VisitEndTest() override { std::filesystem::remove_all(folder_); }
    std::string path(const char* name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(VisitEndTest, EachWordIsReadBackAsWritten) {
    for (VisitEnd end :
         {VisitEnd::Returned, VisitEnd::HungUp, VisitEnd::TimeUp, VisitEnd::Refused}) {
        SCOPED_TRACE(visitEndWord(end));
        // One file per word: the writer refuses a path that exists, so a shared name would fail
        // from the second round on.
        const std::string file = path(visitEndWord(end));
        ASSERT_TRUE(writeVisitEnd(file, end));
        EXPECT_EQ(readVisitEnd(file), end);
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

// The door writes only a new file of its own, never through a link, over a
// file that is there or by a relative path; the server reads only a regular
// file holding one of the words.
TEST_F(VisitEndTest, NothingIsWrittenOrReadThroughWhatSomeonePlanted) {
    const std::string target = path("target");
    std::ofstream(target) << "kept\n";
    const std::string link = path("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(writeVisitEnd(link, VisitEnd::Returned));
    EXPECT_FALSE(writeVisitEnd(target, VisitEnd::Returned)) << "a file that is there";
    EXPECT_FALSE(writeVisitEnd("VISIT.END", VisitEnd::Returned)) << "a relative path";
    std::ifstream in(target);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kept");

    ASSERT_TRUE(writeVisitEnd(path("word"), VisitEnd::HungUp));
    const std::string linkToWord = path("link-to-word");
    ASSERT_EQ(::symlink(path("word").c_str(), linkToWord.c_str()), 0);
    EXPECT_EQ(readVisitEnd(linkToWord), std::nullopt);
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens this FIFO, so a plain blocking open for reading would hang the test
    // here.
    EXPECT_EQ(readVisitEnd(fifo), std::nullopt) << "a FIFO is not read (and nothing waits)";
    EXPECT_EQ(readVisitEnd(target), std::nullopt) << "another word";
    EXPECT_EQ(readVisitEnd(path("missing")), std::nullopt);
}

}  // namespace
}  // namespace tarnwell
