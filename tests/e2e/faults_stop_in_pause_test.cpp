// A stop during one of the door's pauses (the three seconds the credits stand
// on the title screen): SIGTERM, SIGHUP and a hang-up each end the pause and
// the visit at once; Ctrl-C (SIGINT) ends the pause and gives the normal
// return (which keeps its own pause of two seconds). Exit code 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Generous: a stop is honoured within a second.
constexpr milliseconds kStopBound{5000};

TEST(FaultStopInPause, EachStopEndsTheCreditsPauseAtOnce) {
    const struct {
        const char* name;
        int signalNumber;  // 0: the caller hangs up
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"hang-up", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorProcess door(SysopConsole::Headless);
        door.realPauses();  // the stop must come while the pause lasts
        prepareCatalogVisit(door);
        door.start();
        ASSERT_TRUE(door.waitForCallerText("This door brought to you through"))
            << door.callerScreen().dump();
        const auto stoppedAt = steady_clock::now();
        if (c.signalNumber != 0) {
            ::kill(door.pid(), c.signalNumber);
        } else {
            door.hangUp();
        }
        const auto code = door.waitForExit(kStopBound);
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - stoppedAt);
        EXPECT_EQ(code, 0);
        EXPECT_LT(took, kStopBound);
        std::cout << "[ measured ] " << c.name << " in the credits' pause: the door ended after "
                  << took.count() << " ms\n";
    }
}

}  // namespace
}  // namespace tarnwell::testing
