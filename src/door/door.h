// The door's one context: every process-wide record of a visit, created
// empty in main together with the platform. Operations are free functions
// taking Door&. This floor holds records only: it may use common, platform,
// dbase, dropfile and doorfiles, and nothing above.
#pragma once

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "door/browse_state.h"
#include "door/caller_line.h"
#include "door/control_strings.h"
#include "door/database_session.h"
#include "door/door_hooks.h"
#include "door/door_session.h"
#include "door/error_trap_state.h"
#include "door/input_state.h"
#include "door/output_state.h"
#include "door/sysop_key_state.h"
#include "door/time_checks.h"
#include "doorfiles/door_config.h"
#include "platform/platform.h"

namespace tarnwell {

struct Door {
    explicit Door(Platform& p) : platform(p), dbase(p.files) {}

    Platform& platform;
    DoorConfig config;  // TARNWELL.DEF as written: set by start-up's reading, then not changed
    DoorSession session;
    ControlStrings controls;
    std::array<int, 32> colourMap{};
    OutputState output;
    InputState input;
    TimeChecks time;
    SessionClock clock;
    SysopKeyState sysopKeys;
    ErrorTrapState trap;
    DatabaseSession database;
    std::vector<Topic> topics;  // entries 0 .. topicCount
    FieldTable fields;
    BrowseState browse;
    DbaseLibrary dbase;
    std::unique_ptr<CallerLine> line = std::make_unique<CallerLine>();
    DoorHooks hooks;
    // Where the error log is appended: ERRORS.DOR in the door's directory,
    // or in the folder the environment's TARNWELL_LOG_DIR names (main sets it).
    std::string errorLogPath = "ERRORS.DOR";
};

// Thrown by the exits once the visit is over; only main catches it.
struct ProgramEnd {};

// Sets the error scope for one stretch and restores the previous one after.
// While an error unwinds the stack the scope is left as it was where the
// error happened, so that the trap sees the failing step's scope.
class ScopeGuard {
public:
    ScopeGuard(Door& door, ErrorScope scope)
        : door_(door), saved_(door.trap.scope), exceptions_(std::uncaught_exceptions()) {
        door.trap.scope = scope;
    }
    ~ScopeGuard() {
        if (std::uncaught_exceptions() == exceptions_) door_.trap.scope = saved_;
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Door& door_;
    ErrorScope saved_;
    int exceptions_;
};

}  // namespace tarnwell
