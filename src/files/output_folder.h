// The folder a writer builds its files in: a lock that keeps two builds out
// of one folder, the leftovers of a build that was killed, the folder's own
// durability, and the signals held off while files are renamed into place.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "files/durable_sync.h"

namespace tarnwell {

// An exclusive lock on a folder (flock on the folder itself: no lock file to
// leave behind), held until the object ends. The system drops it when the
// process ends, however it ends, so a lock is never stale.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `folder` ("" is the current folder) without waiting.
    // False with `error` when another process holds it ("FOLDER: another
    // build is writing there; try again when it has finished") or the folder
    // cannot be opened.
    bool lock(const std::string& folder, std::string& error);

private:
    int descriptor_ = -1;
};

// Whether `name` (a file name without its folder) is a temporary name that
// TemporaryFile gives a table, memo file or index: NAME.DBF.tmpPID-N, with
// .DBT or .NDX in any case.
bool isTemporaryDatabaseName(const std::string& name);

// Removes from `folder` the temporary names of builds that were killed
// (isTemporaryDatabaseName) and gives their paths in `removed`. Only for a
// caller that holds the folder's FolderLock: then no build that is still
// going owns them.
void removeLeftovers(const std::string& folder, std::vector<std::string>& removed);

// Makes the folder's entries durable (`sync` of the folder, with the
// folder's name): after renames. False with `error` when the folder cannot
// be opened or synced.
bool syncFolder(const std::string& folder, std::string& error,
                const SyncCall& sync = syncDescriptor);

// While one exists, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait (blocked);
// they are delivered when the last one ends. For a step that must run
// whole once begun, such as renaming a set of files into place.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;  // the signal mask before
};

}  // namespace tarnwell
