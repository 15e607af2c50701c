/*
 * Runs PosixFileSystem against real files in a fresh temporary directory, one per test. Files are
 * created under one spelling with plain standard streams and then asked for in another case or
 * with backslashes, so a pass shows that the name lookup did the matching. Failures are checked in
 * both forms the class uses: readFile and appendFile throw a RunTimeError with a code, while
 * openForReading returns a status number and hands the file back through a pointer.
 */
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

class PosixFileSystemTest : public ::testing::Test {
protected:
    // mkdtemp writes the unique suffix into its argument, so the pattern has to be a writable
    // array. The two files stored here have mixed-case names on purpose, since the tests ask for
    // them in other spellings.
    void SetUp() override {
        char pattern[] = "/tmp/tarnwell-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        put("Tarnwell.Def", "config\n");
        std::filesystem::create_directory(dir_ + "/Data");
        put("Data/Topics.Txt", "topics\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes through the standard stream, not files_, so the name on disk has exactly the case
    // given here. Binary mode keeps the bytes as they are.
    void put(const std::string& name, const std::string& content) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // A read that succeeds comes back as UnknownSystemError. No case in the table below expects
    // that code, so an unexpected success still fails the comparison.
    ErrorCode readError(const std::string& name) {
        try {
            files_.readFile(name);
        } catch (const RunTimeError& error) {
            return error.code();
        }
        return ErrorCode::UnknownSystemError;
    }

    // Holds no trailing slash; put() and path() add it.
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
    // The factor 7 is odd, so the bytes run through all 256 values before repeating, zero, CR and
    // LF among them: i = 37 gives 259, stored as 3. A read that stops at a special byte or after a
    // partial block would differ.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    put("BIG.DBF", bytes);
    EXPECT_EQ(files_.readFile(path("big.dbf")), bytes);
}

TEST_F(PosixFileSystemTest, FailuresCarryDosErrorNumbers) {
    put("LOCKED.TXT", "secret");
    ::chmod(path("LOCKED.TXT").c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads any file
    // A missing last part is FileNotFound, but a missing directory on the way, or a plain file
    // used as one, is PathNotFound. A directory opened as a file gets a code of its own, apart
    // from the one for missing permission.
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
    // The other spelling must find the file made by the line before; a second file would leave
    // only "first" in the read below.
    files_.appendFile(path("errors.dor"), "second\n");
    EXPECT_EQ(files_.readFile(path("ERRORS.DOR")), "first\nsecond\n");
    struct stat info;
    // stat matches case exactly, so this also shows that the new file took the spelling of the
    // first append.
    ASSERT_EQ(::stat(path("ERRORS.DOR").c_str(), &info), 0);
    EXPECT_EQ(
        info.st_mode & 0777, 0644u & ~[] {
            // The mask can be read only by setting it, so it is set to 0 and put back at once.
            // With a mask of 077 the expected mode is 0644 & ~077 = 0600.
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

TEST_F(PosixFileSystemTest, OpensForReadingAtAnyOffset) {
    put("Data/Notes.Dbt", "0123456789");
    std::unique_ptr<RandomAccessFile> file;
    ASSERT_EQ(files_.openForReading(path("DATA\\NOTES.DBT"), file), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 10u);
    // A read across the end is short: 10 bytes asked for at offset 7 of 10 give the 3 bytes "789".
    // At the end or beyond it the count is 0, not an error.
    const struct {
        uint64_t offset;
        size_t length;
        std::string bytes;
    } reads[] = {{0, 4, "0123"}, {7, 10, "789"}, {10, 4, ""}, {1000, 4, ""}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.offset);
        // The filler shows up in the comparison if the count returned is larger than what was
        // really written.
        std::string buffer(r.length, '?');
        const size_t got = file->readAt(r.offset, buffer.data(), r.length);
        EXPECT_EQ(buffer.substr(0, got), r.bytes);
    }
}

TEST_F(PosixFileSystemTest, OpenForReadingFailuresAreDosErrorNumbers) {
    put("LOCKED.DBF", "secret");
    ::chmod(path("LOCKED.DBF").c_str(), 0);
    const bool root = ::geteuid() == 0;
    // Unlike readFile, a directory and a locked file share one status here, kAccessDenied.
    const struct {
        const char* name;
        int status;
        bool skipAsRoot;
    } cases[] = {
        {"MISSING.DBF", dos_error::kFileNotFound, false},
        {"DATA\\MISSING.DBF", dos_error::kFileNotFound, false},
        {"NODIR\\PEOPLE.DBF", dos_error::kPathNotFound, false},
        {"TARNWELL.DEF/X", dos_error::kPathNotFound, false},
        {"DATA", dos_error::kAccessDenied, false},
        {"LOCKED.DBF", dos_error::kAccessDenied, true},
    };
    for (const auto& c : cases) {
        if (c.skipAsRoot && root) continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<RandomAccessFile> file;
        EXPECT_EQ(files_.openForReading(path(c.name), file), c.status);
        EXPECT_EQ(file, nullptr);
    }
}

// A base directory stands in for the current directory: relative names are
// found below it (the DOS way), absolute names as they are.
TEST_F(PosixFileSystemTest, RelativeNamesStartAtTheBaseDirectory) {
    PosixFileSystem based(dir_);
    EXPECT_EQ(based.readFile("tarnwell.def"), "config\n");
    EXPECT_EQ(based.readFile("DATA\\TOPICS.TXT"), "topics\n");
    EXPECT_EQ(based.readFile(path("Data/Topics.Txt")), "topics\n");
    std::unique_ptr<RandomAccessFile> file;
    EXPECT_EQ(based.openForReading("data/topics.txt", file), 0);
    EXPECT_EQ(based.openForReading("NODIR\\TOPICS.TXT", file), dos_error::kPathNotFound);
    based.appendFile("errors.dor", "logged\n");
    // Read back by absolute name through the file system without a base, which proves where the
    // relative append landed.
    EXPECT_EQ(files_.readFile(path("errors.dor")), "logged\n");

    // A base that already ends in a slash must work as well as one without.
    PosixFileSystem slashed(dir_ + "/Data/");
    EXPECT_EQ(slashed.readFile("TOPICS.TXT"), "topics\n");
}

}  // namespace
}  // namespace tarnwell
