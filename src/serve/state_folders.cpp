/*
 * Makes the server's state folder and node folder where they are missing, and judges whether their
 * owner and mode are fit. prepareStateFolders makes and then checks the state folder before it
 * turns to the node folder inside it. An empty string means fit at each step, so the first
 * complaint skips the steps after it and is what the caller gets.
 */
#include "serve/state_folders.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tarnwell {

namespace {

// A user's name, or its number when it has none.
std::string userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The name found lies in buffer, so it is copied into a string before buffer goes. A buffer
    // too small for the entry counts as no name and gives the number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string modeText(mode_t mode) {
    char text[8];
    // Only the permission bits are kept, without the file type: 040775 gives "0775".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Makes `path` with `mode` when it is missing; what went wrong, or nothing.
std::string makeWhenMissing(const std::string& what, const std::string& path, mode_t mode) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return "";
    // mkdir is tried only on ENOENT, and sets errno anew when it fails. A link that leads nowhere
    // also ends in EEXIST below; checkFolder then reports it.
    if (errno == ENOENT && ::mkdir(path.c_str(), mode) == 0) return "";
    if (errno == EEXIST) return "";  // made meanwhile by another call
    return "cannot make the " + what + " " + path + ": " + std::strerror(errno);
}

// Whether `path` is a folder this user may keep its state in; what is wrong
// and the fix, or nothing.
std::string checkFolder(const std::string& what, const std::string& path, const char* fixMode) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "cannot look at the " + what + " " + path + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) return "the " + what + " " + path + " is not a folder";
    const uid_t self = ::geteuid();
    if (status.st_uid != self && status.st_uid != 0) {
        const std::string owners = self == 0 ? "root, this server's user"
                                             : "this server's user " + userName(self) + " or root";
        return "the " + what + " " + path + " belongs to the user " + userName(status.st_uid) +
               ", not to " + owners + ": chown " + userName(self) + " " + path;
    }
    // AT_EACCESS asks for the effective user, as the owner test does; without it the real user
    // would be asked about. A root-owned folder of mode 0755 passes the owner test but fails here
    // for an ordinary user.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "this server's user " + userName(self) + " may not write in the " + what + " " +
               path + ": chown " + userName(self) + " " + path;
    }
    // Mode 0775 has the group's write bit 0020 set, so it is refused even when the owner is right.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "the " + what + " " + path + " may be written by other users (mode " +
               modeText(status.st_mode) + "): chmod " + fixMode + " " + path;
    }
    return "";
}

}  // namespace

std::string nodeFolderOf(const std::string& stateDirectory) {
    return stateDirectory + "/nodes";
}

std::string callFolderOf(const std::string& stateDirectory, int node) {
    return nodeFolderOf(stateDirectory) + "/NODE" + std::to_string(node);
}

std::string prepareStateFolders(const std::string& stateDirectory) {
    // Tested before anything is made, so a refused name leaves no folder behind.
    if (stateDirectory.find(' ') != std::string::npos) {
        return "the state folder " + stateDirectory +
               " has a blank in its name, which the door's command line cannot carry: "
               "choose one without";
    }
    std::string unfit = makeWhenMissing("state folder", stateDirectory, 0755);
    if (unfit.empty()) unfit = checkFolder("state folder", stateDirectory, "go-w");
    const std::string nodes = nodeFolderOf(stateDirectory);
    if (unfit.empty()) unfit = makeWhenMissing("node folder", nodes, 0700);
    if (unfit.empty()) unfit = checkFolder("node folder", nodes, "0700");
    return unfit;
}

}  // namespace tarnwell
