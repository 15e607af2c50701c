/*
 * Changes the console's screen and then calls present; neither writer tests mirrorsLocally, so a
 * function that must respect it, such as echo, asks first.
 */
#include "terminal/local_output.h"

namespace tarnwell {

bool mirrorsLocally(const Door& door) {
    return door.session.localMode || door.session.caller.localDisplay == -1;
}

void localWrite(Door& door, std::string_view text) {
    door.platform.console.screen().write(text);
    door.platform.console.present();
}

void localLine(Door& door, std::string_view text) {
    LocalScreen& screen = door.platform.console.screen();
    screen.write(text);
    screen.newLine();
    door.platform.console.present();
}

}  // namespace tarnwell
