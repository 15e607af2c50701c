#include "terminal/local_keys.h"

namespace tarnwell {

namespace {

// While a handler reads the keyboard itself (the F8 question, the chat),
// every key is that handler's input, from the one after its function key on:
// its prints must not move keys to the caller's queue.
bool handlerReadsKeys(const Door& door) {
    return door.sysopKeys.forceOffRunning || door.sysopKeys.chatRunning;
}

}  // namespace

void serviceSysopKeys(Door& door) {
    if (handlerReadsKeys(door)) return;
    for (int polled = 0; polled < 64; ++polled) {
        std::string key = door.platform.console.readKey();
        if (key.empty()) return;
        if (door.hooks.sysopKey && door.hooks.sysopKey(door, key)) continue;
        door.sysopKeys.localKeys.push_back(std::move(key));
    }
}

std::string takeLocalKey(Door& door) {
    serviceSysopKeys(door);
    std::deque<std::string>& keys = door.sysopKeys.localKeys;
    if (keys.empty()) return {};
    std::string key = std::move(keys.front());
    keys.pop_front();
    return key;
}

}  // namespace tarnwell
