/*
 * Loops over the dialogue's screens, serving the sysop's keys before each one and putting a fresh
 * session error scope in force for that pass.
 */
#include "door/screens.h"

#include "errors/exits.h"
#include "supervision/sysop_keys.h"

namespace tarnwell {

namespace {

Screen runScreen(Door& door, Screen screen) {
    switch (screen) {
        default:
            returnToBoard(door);
    }
}

}  // namespace

void runScreens(Door& door, Screen first) {
    Screen screen = first;
    for (;;) {
        serviceSysopKeys(door);
        ScopeGuard scope(door, ErrorScope::Session);
        screen = runScreen(door, screen);
    }
}

}  // namespace tarnwell
