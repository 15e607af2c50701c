#include "files/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Names in the test directory that are not regular files: FIFOs, a link to
// /dev/zero, a socket and a directory.
class NotRegularFileTest : public PosixFileSystemTest {
protected:
    void SetUp() override {
        PosixFileSystemTest::SetUp();
        ASSERT_EQ(::mkfifo(path("PCBOARD.SYS").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo(path("ERRORS.DOR").c_str(), 0644), 0);
        std::filesystem::create_symlink("/dev/zero", path("DOOR.SYS"));
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = path("CALLINFO.BBS");
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A FIFO open that blocks (the fault these tests catch) is freed after
        // a while by opening the FIFOs at both ends, so the test fails
        // instead of hanging.
        rescuer_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            while (!done_ && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            while (!done_) {
                rescued_ = true;
                std::vector<int> opened;
                for (const char* fifo : {"PCBOARD.SYS", "ERRORS.DOR"}) {
                    opened.push_back(::open(path(fifo).c_str(), O_RDWR | O_NONBLOCK));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                for (const int fd : opened) {
                    if (fd >= 0) ::close(fd);
                }
            }
        });
        ::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        EXPECT_FALSE(rescued_) << "an open waited for the other end of a FIFO";
        done_ = true;
        rescuer_.join();
        ::close(socket_);
        PosixFileSystemTest::TearDown();
    }

    static constexpr const char* kNames[] = {"PCBOARD.SYS", "ERRORS.DOR", "DOOR.SYS",
                                             "CALLINFO.BBS", "DATA"};
    int socket_ = -1;
    std::atomic<bool> done_{false};
    std::atomic<bool> rescued_{false};
    std::thread rescuer_;
};

TEST_F(NotRegularFileTest, ReadFileRefusesWithoutOpening) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readError(path(name)), ErrorCode::PathFileAccessError);
    }
}

TEST_F(NotRegularFileTest, AppendRefusesWithoutOpening) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        try {
            files_.appendFile(path(name), "entry\r\n");
            ADD_FAILURE() << "appended";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), ErrorCode::PathFileAccessError);
        }
    }
}

TEST_F(NotRegularFileTest, OpenForReadingIsAccessDenied) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::unique_ptr<RandomAccessFile> file;
        EXPECT_EQ(files_.openForReading(path(name), file), dos_error::kAccessDenied);
        EXPECT_EQ(file, nullptr);
    }
}

// A sparse 2 GB file (no disk used): readFile stops at its bound, while the
// database files, opened for reads at any offset, have none.
TEST_F(PosixFileSystemTest, ReadFileStopsAtItsBoundButTablesHaveNone) {
    constexpr off_t kSparseSize = off_t{2} << 30;
    {
        const int fd = ::open(path("HUGE.DBF").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kSparseSize), 0);
        ::close(fd);
    }
    put("EXACT.TXT", std::string(kMaxWholeFileBytes, 'x'));
    put("LONGER.TXT", std::string(kMaxWholeFileBytes, 'y') + "past the bound");
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"HUGE.DBF", std::string(kMaxWholeFileBytes, '\0')},
        {"EXACT.TXT", std::string(kMaxWholeFileBytes, 'x')},
        {"LONGER.TXT", std::string(kMaxWholeFileBytes, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files_.readFile(path(c.name)), c.content);
    }
    std::unique_ptr<RandomAccessFile> file;
    ASSERT_EQ(files_.openForReading(path("HUGE.DBF"), file), 0);
    EXPECT_EQ(file->size(), static_cast<uint64_t>(kSparseSize));
    char last = 'x';
    EXPECT_EQ(file->readAt(static_cast<uint64_t>(kSparseSize) - 1, &last, 1), 1u);
    EXPECT_EQ(last, '\0');
}

// A database file gives views of its bytes in place, within what it held at
// the open; cut by another program while the door has it, the views already
// handed out read zeros where the file is gone (no SIGBUS ends the door), no
// view is given after that, and reads see the file as it now is.
TEST_F(PosixFileSystemTest, ViewsOfAFileCutMeanwhileReadZerosAndThenStop) {
    constexpr size_t kPage = 4096, kPages = 64, kKept = 3 * kPage + 100;
    std::string content(kPages * kPage, 'x');
    for (size_t at = 0; at < content.size(); at += 7) content[at] = char('a' + at % 26);
    put("CUT.DBF", content);
    std::unique_ptr<RandomAccessFile> file;
    ASSERT_EQ(files_.openForReading(path("CUT.DBF"), file), 0);
    ASSERT_EQ(file->size(), content.size());
    EXPECT_EQ(file->view(content.size() - 9, 10), nullptr);  // past the end
    EXPECT_EQ(file->view(content.size() + 1, 0), nullptr);
    const char* whole = file->view(0, content.size());
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(std::string_view(whole, content.size()), content);

    ASSERT_EQ(::truncate(path("CUT.DBF").c_str(), off_t(kKept)), 0);
    // Touched after the cut: the pages the cut took read as zeros, from the
    // first page that faulted on; the ones before it are the file's.
    EXPECT_EQ(whole[content.size() - 1], '\0');
    EXPECT_EQ(whole[5 * kPage], '\0');
    EXPECT_EQ(std::string_view(whole, kKept), content.substr(0, kKept));
    EXPECT_EQ(file->view(0, 1), nullptr);
    std::string read(kPage, '?');
    EXPECT_EQ(file->readAt(kKept - 10, read.data(), kPage), 10u);
    EXPECT_EQ(read.substr(0, 10), content.substr(kKept - 10, 10));
    EXPECT_EQ(file->readAt(5 * kPage, read.data(), kPage), 0u);

    // A file opened after the cut is mapped afresh, as it now is.
    std::unique_ptr<RandomAccessFile> again;
    ASSERT_EQ(files_.openForReading(path("CUT.DBF"), again), 0);
    ASSERT_NE(again->view(0, kKept), nullptr);
    EXPECT_EQ(std::string_view(again->view(0, kKept), kKept), content.substr(0, kKept));
    EXPECT_EQ(again->view(0, kKept + 1), nullptr);
}

// Why mapping a stretch at once (MADV_POPULATE_READ) cannot be tested
// here, or nullptr when it can.
const char* populateMissing() {
#ifdef MADV_POPULATE_READ
    void* probe = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return "no memory to probe MADV_POPULATE_READ";
    const bool populates = ::madvise(probe, 4096, MADV_POPULATE_READ) == 0;
    ::munmap(probe, 4096);
    return populates ? nullptr : "the kernel lacks MADV_POPULATE_READ";
#else
    return "built without MADV_POPULATE_READ";
#endif
}

// A walk maps a stretch of a file at once before it reads it: a stretch
// that reaches past what another program left of the file cannot be
// mapped, and from then on the file gives no views (the pages a view
// handed out before would read as zeros), as after a fault, though no page
// was touched. Reads still see the file as it now is.
TEST_F(PosixFileSystemTest, MappingAStretchOfAFileCutMeanwhileStopsTheViews) {
    const char* missing = populateMissing();
    if (missing != nullptr) GTEST_SKIP() << missing;
    constexpr size_t kPage = 4096, kPages = 16, kKept = 3 * kPage + 100;
    const std::string content(kPages * kPage, 'p');
    put("WALK.DBF", content);
    std::unique_ptr<RandomAccessFile> file;
    ASSERT_EQ(files_.openForReading(path("WALK.DBF"), file), 0);
    ASSERT_NE(file->viewsStopped(), nullptr);
    EXPECT_TRUE(file->prepareView(0, content.size()));
    EXPECT_FALSE(file->viewsStopped()->load());

    ASSERT_EQ(::truncate(path("WALK.DBF").c_str(), off_t(kKept)), 0);
    EXPECT_TRUE(file->prepareView(0, kKept));  // what is left still maps
    EXPECT_FALSE(file->viewsStopped()->load());
    EXPECT_FALSE(file->prepareView(0, content.size()));
    EXPECT_TRUE(file->viewsStopped()->load());
    EXPECT_EQ(file->view(0, 1), nullptr);
    EXPECT_FALSE(file->prepareView(0, 1));
    std::string read(kPage, '?');
    EXPECT_EQ(file->readAt(kKept - 10, read.data(), kPage), 10u);
    EXPECT_EQ(file->currentSize(), std::optional<uint64_t>(kKept));
}

// A walk forwards has the pages after its window mapped on a thread beside
// it: a stretch ahead that a cut took fails to map there (no fault), and
// from then on the file gives no views, before the walk reaches the cut.
TEST_F(PosixFileSystemTest, MappingAheadOfAWalkFindsACutAheadOfIt) {
    const char* missing = populateMissing();
    if (missing != nullptr) GTEST_SKIP() << missing;
    constexpr size_t kMiB = 1 << 20, kKept = 3 * kMiB + 100;
    const std::string content(16 * kMiB, 'w');
    put("AHEAD.DBF", content);
    std::unique_ptr<RandomAccessFile> file;
    ASSERT_EQ(files_.openForReading(path("AHEAD.DBF"), file), 0);
    ASSERT_NE(file->viewsStopped(), nullptr);
    ASSERT_EQ(::truncate(path("AHEAD.DBF").c_str(), off_t(kKept)), 0);
    EXPECT_TRUE(file->prepareViewAhead(0, kMiB));  // the window itself is there
    // A generous bound against a hang; the thread finds the cut at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!file->viewsStopped()->load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(file->viewsStopped()->load());
    EXPECT_EQ(file->view(0, 1), nullptr);
    EXPECT_FALSE(file->prepareViewAhead(kMiB, kMiB));
    std::string read(4096, '?');
    EXPECT_EQ(file->readAt(kKept - 10, read.data(), read.size()), 10u);
    EXPECT_EQ(read.substr(0, 10), content.substr(kKept - 10, 10));
}

// The door's SIGBUS handler is for its own mappings: any other bus error
// still ends the process, as it did before the handler was there (through
// the handler that was there before, such as a sanitizer's, which aborts).
TEST_F(PosixFileSystemTest, ABusErrorOutsideTheDatabaseMappingsStillEndsTheProcess) {
    put("MINE.DBF", std::string(8192, 'm'));
    put("OTHER.BIN", std::string(8192, 'o'));
    std::unique_ptr<RandomAccessFile> mine;
    ASSERT_EQ(files_.openForReading(path("MINE.DBF"), mine), 0);  // the handler is in
    ASSERT_NE(mine->view(0, 8192), nullptr);
    const std::string other = path("OTHER.BIN");
    const auto endedBySignal = [](int status) { return WIFSIGNALED(status); };
    EXPECT_EXIT(
        {
            const int fd = ::open(other.c_str(), O_RDONLY);
            auto* bytes =
                static_cast<volatile const char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
            if (::truncate(other.c_str(), 0) != 0) std::_Exit(3);
            std::_Exit(bytes[4096] == 'o' ? 1 : 2);
        },
        endedBySignal, "");
    EXPECT_EXIT(::raise(SIGBUS), endedBySignal, "");
}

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

// A link planted as the log would send the entry into any file the door's
// user may write, or make one: it is refused as a FIFO is, its target
// untouched, and the reading of the door's files still follows links.
TEST_F(PosixFileSystemTest, AppendNeverWritesThroughALink) {
    put("Other.Txt", "theirs\n");
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"a link to a file", path("Other.Txt")},
        {"a link to nothing", path("Made.Txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("ERRORS.DOR"));
        std::filesystem::create_symlink(c.target, path("ERRORS.DOR"));
        try {
            files_.appendFile(path("ERRORS.DOR"), "entry\r\n");
            ADD_FAILURE() << "appended";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), ErrorCode::PathFileAccessError);
            EXPECT_NE(std::string(error.what()).find("is a symbolic link"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(files_.readFile(path("Other.Txt")), "theirs\n");
    EXPECT_FALSE(std::filesystem::exists(path("Made.Txt")));
    std::filesystem::remove(path("ERRORS.DOR"));
    std::filesystem::create_symlink(path("Other.Txt"), path("ERRORS.DOR"));
    EXPECT_EQ(files_.readFile(path("ERRORS.DOR")), "theirs\n");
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
    const struct {
        uint64_t offset;
        size_t length;
        std::string bytes;
    } reads[] = {{0, 4, "0123"}, {7, 10, "789"}, {10, 4, ""}, {1000, 4, ""}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.offset);
        std::string buffer(r.length, '?');
        const size_t got = file->readAt(r.offset, buffer.data(), r.length);
        EXPECT_EQ(buffer.substr(0, got), r.bytes);
    }
}

TEST_F(PosixFileSystemTest, OpenForReadingFailuresAreDosErrorNumbers) {
    put("LOCKED.DBF", "secret");
    ::chmod(path("LOCKED.DBF").c_str(), 0);
    const bool root = ::geteuid() == 0;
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
    EXPECT_EQ(files_.readFile(path("errors.dor")), "logged\n");

    PosixFileSystem slashed(dir_ + "/Data/");
    EXPECT_EQ(slashed.readFile("TOPICS.TXT"), "topics\n");
}

}  // namespace
}  // namespace tarnwell
