/*
 * Looks after a folder that database files are written into: an exclusive flock keeps a second
 * writer out, files left under temporary names are deleted, the folder's entries are synced, and
 * termination signals are held back for a scope. An empty folder name means the current directory.
 * Failures to lock or sync return false with a text in error, while a leftover that cannot be
 * removed is passed over.
 */
#include "files/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tarnwell {

namespace {

std::string folderName(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

sigset_t heldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    return set;
}

}  // namespace

// The flock lasts until its descriptor is closed, and O_CLOEXEC keeps it from passing to an exec'd
// program.
bool FolderLock::lock(const std::string& folder, std::string& error) {
    const std::string name = folderName(folder);
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        error = errno == EWOULDBLOCK
                    ? name + ": another build is writing there; try again when it has finished"
                    : name + ": cannot be locked: " + std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    // The old lock goes only once the new one is held, so a failed call leaves it in place.
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
    return true;
}

FolderLock::~FolderLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

// CATALOG.DBF.tmp12-3 passes: mark is 11, the tail 12-3 splits at its first dash into two runs of
// digits, and the four characters before mark are .DBF. A second dash fails the digit test.
bool isTemporaryDatabaseName(const std::string& name) {
    const size_t mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark < 4) return false;
    const std::string tail = name.substr(mark + 4);
    const size_t dash = tail.find('-');
    if (dash == std::string::npos || !allDigits(tail.substr(0, dash)) ||
        !allDigits(tail.substr(dash + 1))) {
        return false;
    }
    std::string extension = name.substr(mark - 4, 4);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".DBF" || extension == ".DBT" || extension == ".NDX";
}

void removeLeftovers(const std::string& folder, std::vector<std::string>& removed) {
    DIR* directory = ::opendir(folderName(folder).c_str());
    if (directory == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (isTemporaryDatabaseName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    for (const std::string& name : names) {
        // Nothing is put between the two, so a folder that is not empty must end in a slash.
        const std::string path = folder + name;
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
}

bool syncFolder(const std::string& folder, std::string& error, const SyncCall& sync) {
    const std::string name = folderName(folder);
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    const bool synced = sync(descriptor, name) == 0;
    // errno is read before close, which could overwrite it.
    if (!synced) error = name + ": cannot sync: " + std::strerror(errno);
    ::close(descriptor);
    return synced;
}

// A signal blocked here stays pending and arrives once the destructor restores the earlier mask.
// The mask is per thread, so both must run on the same one.
SignalsHeld::SignalsHeld() {
    const sigset_t held = heldSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tarnwell
