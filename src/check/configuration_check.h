// The sysop's pre-flight check of a door directory: TARNWELL.DEF and every
// file it names, read by the door's own readers, judged by what a caller
// would meet. The door itself checks nothing for sense; this does.
//
// tarnwell-check's own code. It reads with the door's own readers (doorfiles/,
// dropfile/), opens the database with the dBASE engine and looks at files and
// devices through files/ and line/; it may use those floors alone, builds no
// Door, draws no console and opens no line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "line/device_probe.h"

namespace tarnwell {

enum class FindingLevel {
    Problem,  // a caller would meet it: a stop, an error, a search that cannot work
    Warning,  // works, but probably not as meant (text off the screen, ...)
    Note,     // what the door would take (the drop file's caller, key lengths)
};

// One finding about one file. Line 0 stands for the file as a whole.
struct CheckFinding {
    FindingLevel level = FindingLevel::Problem;
    std::string file;
    size_t line = 0;
    std::string message;
};

struct CheckReport {
    std::vector<CheckFinding> findings;  // in the order the files were read
    int count(FindingLevel level) const;
    bool passed() const { return count(FindingLevel::Problem) == 0; }
};

// What the check is asked to do besides reading the directory.
struct CheckOptions {
    // The door's command line (node number, /P=14, ...), which decides how
    // some drop files are read and whether the caller is on a socket.
    std::string commandTail;
    // A sample drop file read in place of the one item 3 names (whose name
    // still tells its kind), for a check before the board has written one.
    std::string dropFile;
    // How the COM device is looked at; empty: probeSerialDevice.
    std::function<DeviceProbe(const std::string& path)> probeDevice;
    // The folder on the path of a file not found that cannot be listed, so
    // that the door could not match the name in another case (empty when
    // there is none); empty: not looked for.
    std::function<std::string(const std::string& name)> unlistableFolder;
};

// Checks the door directory that `files` serves (the tool's is the current
// directory): TARNWELL.DEF, the drop file, the definition, screen and layout
// files and the dBASE files are all read through it, as the door reads them. `commandTail` is the door's command line (node number,
// /P=14, ...), which decides how some drop files are read. Never throws for
// anything a file holds.
CheckReport checkConfiguration(FileSystem& files, std::string_view commandTail = {});
CheckReport checkConfiguration(FileSystem& files, const CheckOptions& options);

// The report as the tool prints it: one line per finding, "FILE:LINE: text"
// (problems), "FILE:LINE: warning: text", "FILE:LINE: note: text" (without
// ":LINE" for what concerns the file as a whole), then a one-line verdict.
std::string formatReport(const CheckReport& report);

}  // namespace tarnwell
