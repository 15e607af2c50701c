/*
 * Opens a regular file for reads at any offset and turns errno values into DOS error numbers. open
 * hands out an object only when both the open and the size query succeed; that object then owns
 * the descriptor until its destructor closes it.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace tarnwell {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ENOENT means "path not found" to DOS when the folder itself is missing.
int statusForErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT: {
            const size_t slash = path.rfind('/');
            // The slash is kept so that a file in the root still has a folder: "/a.txt" gives "/",
            // and "/x/a.txt" gives "/x/".
            const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
            return isDirectory(folder) ? dos_error::kFileNotFound : dos_error::kPathNotFound;
        }
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dos_error::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return dos_error::kTooManyOpenFiles;
        default:
            return dos_error::kAccessDenied;
    }
}

}  // namespace

int ReadOnlyFile::open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file) {
    file.reset();
    bool notRegular = false;
    const int descriptor = openRegularFile(path, O_RDONLY, notRegular);
    if (notRegular) return dos_error::kAccessDenied;
    if (descriptor < 0) return statusForErrno(errno, path);
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        return dos_error::kAccessDenied;
    }
    // The size is taken once here, so size() does not follow a file that grows later.
    file.reset(new ReadOnlyFile(descriptor, static_cast<uint64_t>(info.st_size)));
    return 0;
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(descriptor_);
}

size_t ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < length) {
        const ssize_t got =
            ::pread(descriptor_, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop, and the caller sees either only as a
        // count below length. After 60 of 100 bytes, the next pread asks for 40 at offset + 60.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace tarnwell
