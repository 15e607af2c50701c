/*
 * Turns a DOS-style name into a Linux path, then reads the file whole, appends to it, opens it for
 * random access, or looks up its identity or the names in its folder. Calls share no state but the
 * base directory, and the name is resolved afresh for each. Whole reads and appends open through
 * openRegularFile and throw on trouble; random-access opens hand back the status number of
 * ReadOnlyFile::open; the two lookups answer with an empty optional.
 */
#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/run_time_error.h"
#include "files/dos_path.h"
#include "files/read_only_file.h"
#include "files/regular_file.h"

namespace tarnwell {

namespace {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    // `fd` may be -1 from a failed open: the destructor then closes nothing, and get() lets the
    // caller test for it.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Looks at the part before the last slash: "data/A.DBF" checks "data", "/A.DBF" checks "/". A bare
// name lies in the current directory, which is taken to exist without a look.
bool directoryOfExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info;
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The error for a failed open of `path`: a missing file in a missing
// directory is "path not found", as DOS said.
[[noreturn]] void throwOpenError(int error, const std::string& path) {
    // `error` comes in as a value because the stat in directoryOfExists may overwrite errno.
    ErrorCode code = errorCodeFromErrno(error);
    if (error == ENOENT && !directoryOfExists(path)) code = ErrorCode::PathNotFound;
    throw posixError(code, path, "could not be opened", error);
}

// A name that is there but is no regular file is never opened; nor, to be
// written, a symbolic link.
[[noreturn]] void throwNotRegular(const std::string& path, bool writing) {
    // openRegularFile leaves EISDIR or 0 in errno; it is read first because the lstat below may
    // change it.
    const bool directory = errno == EISDIR;
    struct stat info;
    const bool link = writing && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    throw RunTimeError(ErrorCode::PathFileAccessError, path,
                       path + (directory ? " is a directory"
                               : link    ? " is a symbolic link, never written through"
                                      : " is not a regular file (a FIFO, a device or a socket)"));
}

}  // namespace

std::string PosixFileSystem::resolve(std::string_view name) const {
    return resolveDosName(name, baseDirectory_);
}

std::string PosixFileSystem::readFile(std::string_view name) {
    const std::string path = resolve(name);
    bool notRegular = false;
    struct stat info;
    FileDescriptor file(openRegularFile(path, O_RDONLY, notRegular, info));
    if (notRegular) throwNotRegular(path, false);
    if (file.get() < 0) throwOpenError(errno, path);

    // Never more than the bound, whatever the size says or the file becomes.
    std::string content;
    // The size serves only to reserve memory: a file that reports 0, as many under /proc do, is
    // still read until read() returns 0.
    const uint64_t expected = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    content.reserve(static_cast<size_t>(std::min<uint64_t>(expected, kMaxWholeFileBytes)));
    char buffer[65536];
    while (content.size() < kMaxWholeFileBytes) {
        // With 1000 bytes left to the bound, this asks for 1000 rather than 65536. A longer file
        // comes back cut at the bound, without an error.
        const size_t wanted = std::min(sizeof buffer, kMaxWholeFileBytes - content.size());
        const ssize_t got = ::read(file.get(), buffer, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw posixError(path, "could not be read", errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

void PosixFileSystem::appendFile(std::string_view name, std::string_view bytes) {
    const std::string path = resolve(name);
    bool notRegular = false;
    // Never through a link: one planted in the log's folder would send the
    // entry into any file the door's user may write.
    FileDescriptor file(
        openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, notRegular));
    if (notRegular) throwNotRegular(path, true);
    if (file.get() < 0) throwOpenError(errno, path);
    size_t done = 0;
    // A short write goes on from `done`; with O_APPEND each piece lands at the file's end of that
    // moment. Empty `bytes` writes nothing, though the open above has already created a missing
    // file.
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            throw posixError(path, "could not be written", errno);
        }
        done += static_cast<size_t>(put);
    }
}

int PosixFileSystem::openForReading(std::string_view name,
                                    std::unique_ptr<RandomAccessFile>& file) {
    std::string cause;
    return openForReading(name, file, cause);
}

int PosixFileSystem::openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file,
                                    std::string& cause) {
    file.reset();
    // ReadOnlyFile::open fills a pointer of its own type, so a local takes it; it stays null on
    // failure, and so does `file`.
    std::unique_ptr<ReadOnlyFile> opened;
    const int status = ReadOnlyFile::open(resolve(name), opened, &cause);
    file = std::move(opened);
    return status;
}

std::optional<FileIdentity> PosixFileSystem::identityOf(std::string_view name) {
    struct stat info;
    if (::stat(resolve(name).c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<std::vector<std::string>> PosixFileSystem::namesBeside(std::string_view name) {
    const std::string path = resolve(name);
    const size_t slash = path.find_last_of('/');
    // Only the folder is opened, so `name` itself need not exist: "data/A.DBF" lists "data".
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    ::closedir(dir);
    // readdir promises no order; this sorts by byte value, so "B.DBF" comes before "a.dbf".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tarnwell
