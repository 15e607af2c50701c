// The walk of a DOS-style name, component by component: the name resolveDosName
// finds for it, and the folder unlistableFolderOnPath blames when it finds none.
#include "files/dos_path.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Runs `walk` as a user that may list only the folders their modes let it
// list: this process unless it is root (who lists every folder), else a
// child that becomes nobody. Gives what `walk` returns.
std::string unprivileged(const std::function<std::string()>& walk) {
    if (::geteuid() != 0) return walk();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const std::string result = walk();
        const bool written =
            ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walk as nobody failed";
    return result;
}

class DosPathWalk : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarnwell-walk-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        put("Tarnwell.Def");
        fs::create_directory(dir_ + "/Data");
        put("Data/Topics.Txt");
        put("Data/b.txt");
        put("Data/B.TXT");
        fs::create_directory(dir_ + "/Locked");
        put("Locked/Inner.Txt");
        // Entered by anyone, listed by no one but root.
        ASSERT_EQ(::chmod((dir_ + "/Locked").c_str(), 0311), 0);
    }
    void TearDown() override {
        ::chmod((dir_ + "/Locked").c_str(), 0755);
        fs::remove_all(dir_);
    }
    void put(const std::string& name) { std::ofstream(dir_ + "/" + name) << name << '\n'; }

    // `text` with its '@' standing for the test's folder.
    std::string here(std::string text) const {
        const size_t at = text.find('@');
        if (at != std::string::npos) text.replace(at, 1, dir_);
        return text;
    }

    std::string dir_;
};

TEST_F(DosPathWalk, ResolvesEachComponentAndBlamesTheFolderItCannotList) {
    const struct {
        const char* name;
        const char* base;
        const char* resolved;    // resolveDosName
        const char* unlistable;  // unlistableFolderOnPath
    } cases[] = {
        // As written, or each component matched in another case.
        {"Tarnwell.Def", "@", "@/Tarnwell.Def", ""},
        {"TARNWELL.DEF", "@", "@/Tarnwell.Def", ""},
        {"DATA\\TOPICS.TXT", "@", "@/Data/Topics.Txt", ""},
        {"data/topics.txt", "@/", "@/Data/Topics.Txt", ""},
        {"TOPICS.TXT", "@/Data/", "@/Data/Topics.Txt", ""},
        {"@/DATA/TOPICS.TXT", "", "@/Data/Topics.Txt", ""},
        {"@/DATA/TOPICS.TXT", "/nowhere", "@/Data/Topics.Txt", ""},
        // The exact name wins; among other matches the first in byte order.
        {"Data/b.txt", "@", "@/Data/b.txt", ""},
        {"DATA/b.Txt", "@", "@/Data/B.TXT", ""},
        // "." and ".." are taken as written, empty components skipped.
        {"data/./topics.txt", "@", "@/Data/./Topics.Txt", ""},
        {"data/../tarnwell.def", "@", "@/Data/../Tarnwell.Def", ""},
        {"data//topics.txt", "@", "@/Data/Topics.Txt", ""},
        {"DATA\\", "@", "@/Data/", ""},
        {"", "@", "", ""},
        // A component matched by nothing is kept, and so is the rest.
        {"data/missing.txt", "@", "@/Data/missing.txt", ""},
        {"NODIR\\TOPICS.TXT", "@", "@/NODIR/TOPICS.TXT", ""},
        {"tarnwell.def/x", "@", "@/Tarnwell.Def/x", ""},
        // A folder that cannot be listed hides the other cases of its names.
        {"Locked/Inner.Txt", "@", "@/Locked/Inner.Txt", ""},
        {"locked/inner.txt", "@", "@/Locked/inner.txt", "Locked"},
        {"inner.txt", "@/Locked", "@/Locked/inner.txt", "."},
        {"@/LOCKED/INNER.TXT", "", "@/Locked/INNER.TXT", "@/Locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " below " + c.base);
        const std::string name = here(c.name), base = here(c.base);
        const std::string walked = unprivileged(
            [&] { return resolveDosName(name, base) + '\n' + unlistableFolderOnPath(name, base); });
        EXPECT_EQ(walked, here(c.resolved) + '\n' + here(c.unlistable));
    }
}

}  // namespace
}  // namespace tarnwell
