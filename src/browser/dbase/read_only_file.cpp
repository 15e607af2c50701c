/*
 * Turns DOS-style database names into paths and gives positioned, read-only access to the files
 * behind them. databaseFilePath builds the kind of path that ReadOnlyFile::open expects, and open
 * reports a failed system call as one of the dbase_status numbers. An opened object owns its
 * descriptor until it is destroyed, and readAt takes its offset from the caller, so reads do not
 * depend on one another's order.
 */
#include "browser/dbase/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "browser/dbase/dbase_status.h"
#include "common/basic_text.h"
#include "platform/dos_path.h"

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
            // The slash stays in the folder name, so that "/X.DBF" gives "/" and not an empty
            // string.
            const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
            return isDirectory(folder) ? dbase_status::kFileNotFound : dbase_status::kPathNotFound;
        }
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dbase_status::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return dbase_status::kTooManyOpenFiles;
        default:
            return dbase_status::kAccessDenied;
    }
}

}  // namespace

std::string databaseFilePath(std::string_view name, std::string_view defaultExtension) {
    std::string packed;
    for (char c : name) {
        if (c != ' ') packed.push_back(c);
    }
    packed = upperCase(packed);
    const size_t separator = packed.find_last_of("/\\");
    // Only the last component is searched for a dot: "..\data\my file" becomes
    // "..\DATA\MYFILE.DBF" when the default is ".DBF".
    const size_t lastStart = separator == std::string::npos ? 0 : separator + 1;
    if (packed.find('.', lastStart) == std::string::npos) packed += defaultExtension;
    return resolveDosName(packed);
}

int ReadOnlyFile::open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file) {
    file.reset();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return statusForErrno(errno, path);
    struct stat info;
    // Opening a directory read-only succeeds, so the file type has to be checked on the
    // descriptor.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return dbase_status::kAccessDenied;
    }
    file.reset(new ReadOnlyFile(descriptor, static_cast<uint64_t>(info.st_size)));
    return dbase_status::kOk;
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
        // An interrupted read is tried again; the end of the file (0) or another error keeps the
        // bytes read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace tarnwell
