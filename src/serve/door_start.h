// Starting the door for one connection: a private folder for its drop file,
// and the door as a child process that tarnwell-serve waits for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnwell {

// A folder of the connection's own (mode 0700) made under $TMPDIR, or /tmp
// when TMPDIR is unset or names a path with a blank in it (the door's
// command line is split at blanks); systemd's PrivateTmp= makes /tmp the
// service's own. Removed with what is in it when the object ends.
class PrivateFolder {
public:
    // Throws std::runtime_error naming the path and the system's reason.
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to a new file `name` in the folder (mode 0600) and
    // gives its path. Throws std::runtime_error.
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
};

// Runs the door with standard input, output and error as they are, and waits
// for it to end. SIGHUP, SIGTERM and SIGINT that reach tarnwell-serve
// meanwhile are passed on to it. Returns its exit code (128 + the signal
// number when a signal ended it). Throws std::runtime_error when the door
// cannot be started (no such program, the directory cannot be entered).
int runDoor(const DoorStart& start);

// The door tarnwell-serve starts when --door does not name one: tarnwell in
// the folder of tarnwell-serve's own executable.
std::string doorBesideThisProgram();

}  // namespace tarnwell
