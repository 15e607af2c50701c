#include "files/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/output_folder.h"

namespace tarnwell {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// Writes all of `length` bytes at `offset`; 0, or the errno of the failure
// (a disk that fills up ends a write short: that is ENOSPC too).
int writeAll(int descriptor, uint64_t offset, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = ::pwrite(descriptor, bytes, length, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes += written;
        length -= static_cast<size_t>(written);
        offset += static_cast<uint64_t>(written);
    }
    return 0;
}

// The temporary names that exist at this moment, for the signal handler:
// a fixed table read and written with atomics only, since the handler may
// run at any moment.
constexpr int kNameSlots = 64;
constexpr size_t kNameBytes = 4096;
struct NameSlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    char path[kNameBytes];
};
NameSlot nameSlots[kNameSlots];

int rememberName(const std::string& path) {
    if (path.size() >= kNameBytes) return -1;
    for (int i = 0; i < kNameSlots; ++i) {
        bool free = false;
        if (!nameSlots[i].taken.compare_exchange_strong(free, true)) continue;
        std::memcpy(nameSlots[i].path, path.c_str(), path.size() + 1);
        nameSlots[i].ready.store(true, std::memory_order_release);
        return i;
    }
    return -1;
}

void forgetName(int& slot) {
    if (slot < 0) return;
    nameSlots[slot].ready.store(false, std::memory_order_release);
    nameSlots[slot].taken.store(false, std::memory_order_release);
    slot = -1;
}

void removeNamesAndEnd(int signal) {
    for (NameSlot& slot : nameSlots) {
        if (slot.ready.load(std::memory_order_acquire)) ::unlink(slot.path);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// PATH.tmpPID-N, made here (link == false) or linked to the nameless file
// `descriptor` (link == true); the first N that is free.
int makeTemporaryName(const std::string& path, bool link, int descriptor, mode_t mode,
                      std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    for (unsigned attempt = 0; attempt <= 100; ++attempt) {
        name = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (link) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return 0;
            }
        } else {
            const int made = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (made >= 0) return made;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

}  // namespace

void removeTemporaryNamesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeNamesAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

bool TemporaryFile::create(const std::string& path, std::string& error) {
    path_ = path;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A file without a name where the system can make one: whatever ends
    // the program before commit(), nothing is left behind.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::access("/proc/self/fd", X_OK) == 0) {
        descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666 & ~mask);
        if (descriptor_ >= 0) {
            buffer_.reserve(kBufferSize);
            return true;
        }
    }
    // The name is made and remembered with the signals held, so that a
    // signal finds it remembered.
    const SignalsHeld held;
    std::string name;
    descriptor_ = makeTemporaryName(path, false, -1, 0666 & ~mask, name);
    if (descriptor_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    temporary_ = name;
    nameSlot_ = rememberName(temporary_);
    buffer_.reserve(kBufferSize);
    return true;
}

void TemporaryFile::writeOut(uint64_t offset, const char* bytes, size_t length) {
    if (failure_ != 0 || descriptor_ < 0) {
        if (failure_ == 0) failure_ = EBADF;
        return;
    }
    failure_ = writeAll(descriptor_, offset, bytes, length);
}

void TemporaryFile::flush() {
    if (buffer_.empty()) return;
    writeOut(appended_ - buffer_.size(), buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TemporaryFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) {
        flush();
        if (bytes.size() >= kBufferSize) {
            writeOut(appended_, bytes.data(), bytes.size());
            appended_ += bytes.size();
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    appended_ += bytes.size();
}

void TemporaryFile::writeAt(uint64_t offset, std::string_view bytes) {
    // The buffer may hold bytes of the same place: write it out first.
    flush();
    writeOut(offset, bytes.data(), bytes.size());
}

bool TemporaryFile::finish(std::string& error) {
    flush();
    if (descriptor_ < 0 && failure_ == 0) failure_ = EBADF;
    if (sync_ && failure_ == 0 && sync_(descriptor_, path_) != 0) failure_ = errno;
    // A file without a name stays open until commit() gives it one.
    if (descriptor_ >= 0 && !temporary_.empty()) {
        if (::close(descriptor_) != 0 && failure_ == 0) failure_ = errno;
        descriptor_ = -1;
    }
    std::vector<char>().swap(buffer_);
    finished_ = failure_ == 0;
    if (failure_ != 0) {
        error = path_ + ": cannot write: " + std::strerror(failure_);
        return false;
    }
    return true;
}

bool TemporaryFile::commit(std::string& error) {
    if (!finished_) {
        error = path_ + ": not written";
        return false;
    }
    // From the temporary name to the rename, signals wait: the name is
    // never left behind.
    const SignalsHeld held;
    if (temporary_.empty()) {
        // Give the nameless file a temporary name, then rename it over the
        // final one: a link cannot replace a file.
        std::string name;
        if (makeTemporaryName(path_, true, descriptor_, 0, name) != 0) {
            error = path_ + ": " + std::strerror(errno);
            return false;
        }
        temporary_ = name;
        nameSlot_ = rememberName(temporary_);
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_.clear();
    forgetName(nameSlot_);
    return true;
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forgetName(nameSlot_);
}

bool ScratchFile::create(const std::string& directory, std::string& error) {
    std::string folder = directory;
    if (folder.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    }
    descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ >= 0) {
        buffer_.reserve(kBufferSize);
        return true;
    }
    if (folder.back() != '/') folder += '/';
    std::string name = folder + ".tarnwell-sort-XXXXXX";
    descriptor_ = ::mkstemp(name.data());
    if (descriptor_ < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    ::unlink(name.c_str());
    buffer_.reserve(kBufferSize);
    return true;
}

void ScratchFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) {
        std::string ignored;
        flush(ignored);
    }
    if (bytes.size() >= kBufferSize) {
        if (failure_ == 0) failure_ = writeAll(descriptor_, size_, bytes.data(), bytes.size());
    } else {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    size_ += bytes.size();
}

bool ScratchFile::flush(std::string& error) {
    if (!buffer_.empty() && failure_ == 0) {
        failure_ = writeAll(descriptor_, size_ - buffer_.size(), buffer_.data(), buffer_.size());
    }
    buffer_.clear();
    if (failure_ != 0) {
        error = std::string("cannot write a temporary file: ") + std::strerror(failure_);
        return false;
    }
    return true;
}

size_t ScratchFile::readAt(uint64_t offset, char* buffer, size_t length) const {
    size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(descriptor_, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

ScratchFile::~ScratchFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tarnwell
