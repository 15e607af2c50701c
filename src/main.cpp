// tarnwell: the BBS door. The board starts it in the directory that holds
// TARNWELL.DEF, with the node number and switches on the command line; it
// ends with exit code 0 in every case, leaving the caller's line up.
#include <string>

#include "door/door.h"
#include "door/run_door.h"
#include "platform/linux_platform.h"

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

}  // namespace

int main(int argc, char** argv) {
    try {
        tarnwell::LinuxPlatform linux;
        tarnwell::Door door(linux.platform());
        tarnwell::runDoor(door, commandTail(argc, argv));
    } catch (...) {
        // Whatever happened, the board gets its line back with exit code 0.
    }
    return 0;
}
