// tarnwell: the BBS door. The board starts it in the directory that holds
// TARNWELL.DEF, with the node number and switches on the command line; it
// ends with exit code 0 in every case, leaving the caller's line up.
#include <string>

#include "common/text_reader.h"
#include "door/door.h"
#include "app/run_door.h"
#include "platform/line_channel.h"
#include "platform/linux_platform.h"
#include "platform/posix_file_system.h"
#include "startup/config_file.h"

namespace {

// The command tail as DOS gave it to a program: the arguments joined by
// blanks.
std::string commandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

// Whether TARNWELL.DEF puts the caller on standard input and output (its
// 4th item, the port setting, is STDIO). The console is chosen before the
// door reads its configuration and must then keep off the caller's terminal
// from the first moment; a file that cannot be read says no, and the door
// reports it in its turn.
bool callerOnStandardIo() {
    try {
        tarnwell::PosixFileSystem files;
        tarnwell::TextReader config(files.readFile(tarnwell::kConfigFileName));
        for (int item = 1; item < 4; ++item) config.readItem();
        return tarnwell::namesStandardIo(config.readItem());
    } catch (...) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        tarnwell::LinuxPlatform linux(callerOnStandardIo());
        tarnwell::Door door(linux.platform());
        tarnwell::runDoor(door, commandTail(argc, argv));
    } catch (...) {
        // Whatever happened, the board gets its line back with exit code 0.
    }
    return 0;
}
