#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

class PosixFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarnwell-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        put("Tarnwell.Def", "config\n");
        std::filesystem::create_directory(dir_ + "/Data");
        put("Data/Topics.Txt", "topics\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void put(const std::string& name, const std::string& content) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    ErrorCode readError(const std::string& name) {
        try {
            files_.readFile(name);
        } catch (const RunTimeError& error) {
            return error.code();
        }
        return ErrorCode::UnknownSystemError;
    }

    std::string dir_;
    PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, ReadsNamesTheDosWay) {
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"Tarnwell.Def", "config\n"},    {"TARNWELL.DEF", "config\n"},
        {"tarnwell.def", "config\n"},    {"DATA\\TOPICS.TXT", "topics\n"},
        {"data/topics.txt", "topics\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files_.readFile(path(c.name)), c.content);
    }
}

TEST_F(PosixFileSystemTest, ReadsBinaryContentWhole) {
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    put("BIG.DBF", bytes);
    EXPECT_EQ(files_.readFile(path("big.dbf")), bytes);
}

TEST_F(PosixFileSystemTest, FailuresCarryDosErrorNumbers) {
    put("LOCKED.TXT", "secret");
    ::chmod(path("LOCKED.TXT").c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads any file
    const struct {
        const char* name;
        ErrorCode code;
        bool skipAsRoot;
    } cases[] = {
        {"MISSING.TXT", ErrorCode::FileNotFound, false},
        {"DATA\\MISSING.TXT", ErrorCode::FileNotFound, false},
        {"NODIR\\TOPICS.TXT", ErrorCode::PathNotFound, false},
        {"TARNWELL.DEF/X", ErrorCode::PathNotFound, false},
        {"DATA", ErrorCode::PathFileAccessError, false},
        {"LOCKED.TXT", ErrorCode::PermissionDenied, true},
    };
    for (const auto& c : cases) {
        if (c.skipAsRoot && root) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(path(c.name)), c.code);
    }
}

TEST_F(PosixFileSystemTest, AppendCreatesThenAppends) {
    files_.appendFile(path("ERRORS.DOR"), "first\n");
    files_.appendFile(path("errors.dor"), "second\n");
    EXPECT_EQ(files_.readFile(path("ERRORS.DOR")), "first\nsecond\n");
    struct stat info;
    ASSERT_EQ(::stat(path("ERRORS.DOR").c_str(), &info), 0);
    EXPECT_EQ(
        info.st_mode & 0777, 0644u & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
}

TEST_F(PosixFileSystemTest, AppendFailuresCarryDosErrorNumbers) {
    const struct {
        const char* name;
        ErrorCode code;
    } cases[] = {
        {"NODIR\\ERRORS.DOR", ErrorCode::PathNotFound},
        {"DATA", ErrorCode::PathFileAccessError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            files_.appendFile(path(c.name), "x");
            ADD_FAILURE() << "appended";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

}  // namespace
}  // namespace tarnwell
