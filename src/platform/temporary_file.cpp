/*
 * Builds a file under a temporary name and moves it into place. The calls go create, then write or
 * writeAt, then finish, then commit; file_ is open only between create and finish, and a non-empty
 * temporary_ means there is still a file to remove.
 */
#include "platform/temporary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarnwell {

bool TemporaryFile::create(const std::string& path, std::string& error) {
    path_ = path;
    temporary_ = path + ".tmpXXXXXX";
    const int descriptor = ::mkstemp(temporary_.data());
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        // Nothing was created, so the destructor must find no name to unlink.
        temporary_.clear();
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    return true;
}

void TemporaryFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void TemporaryFile::writeAt(long offset, std::string_view bytes) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) failed_ = true;
    write(bytes);
    // Going back to the end lets the next write append instead of overwriting what follows the
    // patched bytes.
    if (std::fseek(file_, 0, SEEK_END) != 0) failed_ = true;
}

bool TemporaryFile::finish(std::string& error) {
    // fclose flushes the buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) {
        error = path_ + ": write failed";
        return false;
    }
    return true;
}

bool TemporaryFile::commit(std::string& error) {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_.clear();
    return true;
}

TemporaryFile::~TemporaryFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

}  // namespace tarnwell
