// Starting the door for one connection: the call's folder for its drop file
// and the word on how its visit ended, and the door as a child process that
// tarnwell-serve waits for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnwell {

// The folder of one call (mode 0700), at a path named after the call's node
// in a folder only tarnwell-serve's user may write, made once the node is
// held: whatever a call before it on that node left there (its server was
// killed; its door, which held the node, has ended) is removed first.
// Removed with what is in it when the object ends.
class PrivateFolder {
public:
    // Throws RunTimeError (serverError: the path and the system's reason).
    explicit PrivateFolder(const std::string& path);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to a new file `name` in the folder (mode 0600) and
    // gives its path. Throws RunTimeError.
    std::string writeFile(const std::string& name, const std::string& content);
    // The path of a file `name` that the door may leave in the folder (it
    // is removed with the folder). The name is the server's own, never a
    // caller's.
    std::string fileForDoor(const std::string& name);

private:
    std::string path_;
    std::vector<std::string> files_;
};

struct DoorStart {
    std::string program;                  // the door's executable
    std::string directory;                // where it runs (TARNWELL.DEF)
    std::vector<std::string> arguments;   // after the program name
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::vector<int> inherited;  // descriptors the door keeps open (close-on-exec here)
};

// Runs the door with standard input, output and error as they are, and the
// descriptors of `inherited`, and waits for it to end. SIGHUP, SIGTERM and
// SIGINT that reach tarnwell-serve meanwhile are passed on to it; should
// tarnwell-serve die first, the door gets SIGHUP (its hang-up). Returns its
// exit code (128 + the signal number when a signal ended it). Throws
// RunTimeError when the door cannot be started (no such program, the
// directory cannot be entered).
int runDoor(const DoorStart& start);

// The door tarnwell-serve starts when --door does not name one: tarnwell in
// the folder of tarnwell-serve's own executable.
std::string doorBesideThisProgram();

}  // namespace tarnwell
