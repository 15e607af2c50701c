#include "files/read_only_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/regular_file.h"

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

// The mappings the SIGBUS handler looks after. A page of a mapped file that
// another program cut off faults with SIGBUS when it is touched; the handler
// maps zero pages over it and the rest of that mapping, so that the access
// (and every later one) reads zeros instead of ending the door, and marks the
// mapping so that its file stops giving views. The table is fixed and read
// with atomics only: the handler may run at any moment.
struct GuardSlot {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

constexpr int kGuardSlots = 1024;  // more mappings than that are not made
GuardSlot guardSlots[kGuardSlots];
struct sigaction previousBusAction;
uintptr_t pageSize = 4096;

// A SIGBUS that is no mapping's: what handled it before us does, or the
// default action ends the process as it would have without us.
void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previousBusAction.sa_handler != SIG_DFL &&
        previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    ::raise(SIGBUS);
}

void onBusFault(int signal, siginfo_t* info, void* context) {
    if (info != nullptr && info->si_code > 0) {  // a fault, not a kill()
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (GuardSlot& slot : guardSlots) {
            const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
            if (begin == 0 || address < begin) continue;
            const uintptr_t end = slot.end.load(std::memory_order_acquire);
            if (address >= end) continue;
            const uintptr_t page = address & ~(pageSize - 1);
            const long placed = ::syscall(SYS_mmap, page, end - page, PROT_READ,
                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (placed == long(page)) {
                slot.faulted.store(true, std::memory_order_release);
                return;  // the access runs again, on zeros
            }
            break;
        }
    }
    passOn(signal, info, context);
}

bool installBusHandler() {
    static const bool installed = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0) pageSize = uintptr_t(size);
        struct sigaction action {};
        action.sa_sigaction = onBusFault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    return installed;
}

int guardMapping(const char* begin, size_t length) {
    for (int i = 0; i < kGuardSlots; ++i) {
        GuardSlot& slot = guardSlots[i];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true)) continue;
        slot.faulted.store(false, std::memory_order_relaxed);
        slot.end.store(reinterpret_cast<uintptr_t>(begin) + length, std::memory_order_release);
        slot.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
        return i;
    }
    return -1;
}

void unguardMapping(int i) {
    GuardSlot& slot = guardSlots[i];
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

}  // namespace

int ReadOnlyFile::open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file,
                       std::string* cause) {
    file.reset();
    bool notRegular = false;
    const int descriptor = openRegularFile(path, O_RDONLY, notRegular);
    if (notRegular) {
        if (cause != nullptr) {
            *cause = path + (errno == EISDIR
                                 ? " is a directory"
                                 : " is not a regular file (a FIFO, a device or a socket)");
        }
        return dos_error::kAccessDenied;
    }
    if (descriptor < 0) {
        const int error = errno;
        if (cause != nullptr) *cause = path + " could not be opened: " + std::strerror(error);
        return statusForErrno(error, path);
    }
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        if (cause != nullptr) *cause = path + " could not be opened: " + std::strerror(errno);
        ::close(descriptor);
        return dos_error::kAccessDenied;
    }
    file.reset(new ReadOnlyFile(descriptor, static_cast<uint64_t>(info.st_size), path,
                                {static_cast<uint64_t>(info.st_dev),
                                 static_cast<uint64_t>(info.st_ino)}));
    file->map();
    return 0;
}

// Maps what fstat said the file holds, no more: a page past the end of the
// file at this moment would fault at once.
void ReadOnlyFile::map() {
    if (size_ == 0 || size_ > (uint64_t(1) << 46) || !installBusHandler()) return;
    const size_t length = size_t((size_ + pageSize - 1) & ~uint64_t(pageSize - 1));
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor_, 0);
    if (at == MAP_FAILED) return;
    // Large pages where the page cache holds the file in large folios: a
    // walk over the mapping then costs a fraction of the page-table entries
    // and of the TLB misses of 4 KiB pages. Only a hint.
    ::madvise(at, length, MADV_HUGEPAGE);
    guardSlot_ = guardMapping(static_cast<const char*>(at), length);
    if (guardSlot_ < 0) {
        ::munmap(at, length);
        return;
    }
    mapping_ = static_cast<const char*>(at);
    mappedLength_ = length;
}

ReadOnlyFile::~ReadOnlyFile() {
    ahead_.reset();  // its thread maps no more before the mapping goes
    if (mapping_ != nullptr) {
        unguardMapping(guardSlot_);
        ::munmap(const_cast<char*>(mapping_), mappedLength_);
    }
    ::close(descriptor_);
}

size_t ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < length) {
        const ssize_t got =
            ::pread(descriptor_, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool ReadOnlyFile::mappingSound() const {
    return mapping_ != nullptr && !guardSlots[guardSlot_].faulted.load(std::memory_order_acquire);
}

const std::atomic<bool>* ReadOnlyFile::viewsStopped() const {
    return mapping_ != nullptr ? &guardSlots[guardSlot_].faulted : nullptr;
}

std::optional<uint64_t> ReadOnlyFile::currentSize() const {
    struct stat info;
    if (::fstat(descriptor_, &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

const char* ReadOnlyFile::view(uint64_t offset, size_t length) const {
    if (!mappingSound() || offset > size_ || length > size_ - offset) return nullptr;
    return mapping_ + offset;
}

bool ReadOnlyFile::pagesOf(uint64_t offset, size_t length, uint64_t& begin, uint64_t& end) const {
    if (!mappingSound() || offset > size_ || length > size_ - offset) return false;
    begin = offset & ~uint64_t(pageSize - 1);
    end = std::min<uint64_t>((offset + length + pageSize - 1) & ~uint64_t(pageSize - 1),
                             mappedLength_);
    return true;
}

bool ReadOnlyFile::prepareView(uint64_t offset, size_t length) const {
    uint64_t begin = 0, end = 0;
    if (!pagesOf(offset, length, begin, end)) return false;
    return length == 0 || mapPages(begin, end);
}

bool ReadOnlyFile::prepareViewAhead(uint64_t offset, size_t length) const {
    uint64_t begin = 0, end = 0;
    if (!pagesOf(offset, length, begin, end)) return false;
    if (length == 0) return true;
    if (ahead_ == nullptr) {
        ahead_ = std::make_unique<MappingAhead>(
            mappedLength_, [this](uint64_t from, uint64_t to) { return mapPages(from, to); });
    }
    const uint64_t mine = ahead_->reach(begin, end);  // may move `end` on
    return (mine >= end || mapPages(mine, end)) && mappingSound();
}

// madvise MADV_POPULATE_READ maps the pages without a fault each, and fails
// (no SIGBUS) on a page that a cut took; MADV_WILLNEED reads them into the
// page cache where the kernel lacks it.
bool ReadOnlyFile::mapPages(uint64_t begin, uint64_t end) const {
    void* at = const_cast<char*>(mapping_ + begin);
    const size_t length = size_t(end - begin);
#ifdef MADV_POPULATE_READ
    if (::madvise(at, length, MADV_POPULATE_READ) == 0) return true;
    if (errno == EFAULT) {
        // A page the file no longer holds: a touch would raise SIGBUS.
        guardSlots[guardSlot_].faulted.store(true, std::memory_order_release);
        return false;
    }
    if (errno != EINVAL) return mappingSound();  // no memory, a signal: faults will do
#endif
    ::madvise(at, length, MADV_WILLNEED);
    return mappingSound();
}

}  // namespace tarnwell
