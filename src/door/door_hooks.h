// What the lower floors make happen on the higher ones. Printing serves the
// sysop keys and the time checks, a lost carrier or an idle caller ends the
// visit: the terminal floor calls these hooks, and start-up installs them
// (prepareStartup). A hook left empty does nothing; the two that end the
// visit end it anyway.
#pragma once

#include <string>

namespace tarnwell {

struct Door;

struct DoorHooks {
    // Offered every key of the local keyboard before it is queued for the
    // caller's input: true when it was a sysop key and has been served.
    bool (*sysopKey)(Door&, const std::string& key) = nullptr;
    // The time checks after an output.
    void (*afterOutput)(Door&) = nullptr;
    // Draws the status line again after the local screen was cleared.
    void (*statusLine)(Door&) = nullptr;
    // Ends the visit once the carrier is lost (or the system asked the door
    // to stop).
    void (*carrierLost)(Door&) = nullptr;
    // Ends the visit by the normal return once the sysop pressed Ctrl-C.
    void (*interrupted)(Door&) = nullptr;
    // Ends the visit once the caller typed nothing for the idle time.
    void (*idleTimeout)(Door&) = nullptr;
};

}  // namespace tarnwell
