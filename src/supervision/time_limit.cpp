/*
 * Turns the caller's minutes into a deadline in session seconds and enforces it from afterOutput.
 * startSessionClock must run first, since it sets endTime and clockStarted. The checks print
 * messages themselves, and every output leads back here, so each sets its flag before it prints.
 */
#include "supervision/time_limit.h"

#include <cmath>

#include "common/basic_text.h"
#include "errors/exits.h"
#include "terminal/line.h"
#include "terminal/output.h"
#include "terminal/session_clock.h"

namespace tarnwell {

namespace {
constexpr double kWarningWindowSeconds = 180;
}

double visitMinutes(const Door& door) {
    const double board = door.session.caller.boardMinutesLeft;
    const double configured = door.config.timeLimitMinutes;
    // With 60 configured, a board value of 20 gives 20 and 90 gives 60; zero or less counts as no
    // board limit.
    return board > 0 && board < configured ? board : configured;
}

void startSessionClock(Door& door) {
    door.session.endTime = visitMinutes(door) * 60 + sessionSeconds(door);
    door.session.ansiOutput = door.session.caller.graphicsMode == 2;
    door.time.clockStarted = true;
    door.time.warningArmed = true;
}

void afterOutput(Door& door) {
    if (!door.time.clockStarted || door.time.sessionEnding) return;
    checkTimeLimit(door);
    warnLowTime(door);
}

void checkTimeLimit(Door& door) {
    if (sessionSeconds(door) <= door.session.endTime) return;
    door.time.sessionEnding = true;
    decideVisitEnd(door, VisitEnd::TimeUp);
    printLine(door, "TIME LIMIT EXCEEDED! +");
    returnToBoard(door);
}

void warnLowTime(Door& door) {
    const double now = sessionSeconds(door);
    if (!(now > door.session.endTime - kWarningWindowSeconds) || !door.time.warningArmed) return;
    const double minutes = std::floor((door.session.endTime - now) / 60);
    if (!(minutes < door.time.warningThreshold)) return;
    // With 150 seconds left, floor(2.5) gives 2, which warns only if the threshold is above 2.
    door.time.warningArmed = false;
    door.time.warningThreshold = static_cast<int>(minutes);
    sendLine(door, "\a");
    printOutput(door, "** YOU HAVE" + numberText(minutes) + " MINUTES REMAINING!! **", true);
}

}  // namespace tarnwell
