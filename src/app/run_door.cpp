#include "app/run_door.h"

#include "app/screens.h"
#include "errors/error_trap.h"
#include "startup/startup_sequence.h"

namespace tarnwell {

void runDoor(Door& door, std::string_view commandTail) {
    try {
        prepareStartup(door);
        runTrapped(door, [&] {
            readCommandLine(door, commandTail);
            runStartup(door);
            runScreens(door, Screen::OpenDatabase);
        });
    } catch (const ProgramEnd&) {
    }
    // Whatever ended the visit, the bytes it gathered for the caller leave;
    // a line that fails now has nothing more to report to.
    try {
        door.line->flush();
    } catch (const std::exception&) {
    }
}

}  // namespace tarnwell
