// The folders tarnwell-serve keeps between calls: the state folder
// (ERRORS.DOR, given to the door) and in it the node folder (the node locks
// and each call's folder with its DOOR32.SYS). A file planted in either by
// another user could turn callers away or make the door write where it
// should not, so both must be this user's (or root's) and no one else's to
// write.
#pragma once

#include <string>

namespace tarnwell {

// The node folder of a state folder.
std::string nodeFolderOf(const std::string& stateDirectory);

// The folder of the call on `node`, in the node folder.
std::string callFolderOf(const std::string& stateDirectory, int node);

// Makes the state folder (mode 0755 before the umask) and its node folder
// (0700) when they are missing (the state folder's parent must exist), then
// checks each: a folder (links followed: under systemd's DynamicUser= the
// state folder is a link into /var/lib/private), owned by this process's
// user or by root, in which this user may write and neither its group nor
// others may. The state
// folder's path holds no blank (the door's command line, which names the
// drop file, is split at blanks). Returns what is wrong, as one sentence
// naming the folder and the fix, or nothing when both may be used.
std::string prepareStateFolders(const std::string& stateDirectory);

}  // namespace tarnwell
