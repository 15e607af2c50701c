// Visits of the built door on the demo database: the demo's files (made by
// the build in build/demo) copied into the door's directory, with a
// TARNWELL.DEF for a caller on the line COM1 and the drop file a test picks.
#pragma once

#include <string>

#include "e2e/door_process.h"

namespace tarnwell::testing {

inline constexpr char kDemoBoard[] = "The Tarnwell Demo Board";

// The items of TARNWELL.DEF a visit changes; the rest are the demo's own.
struct DemoConfig {
    std::string dropFile = "DORINFO1.DEF";  // in the door's directory
    std::string port = "COM1";
    std::string idleMinutes = "5";
    std::string timeLimitMinutes = "30";
    std::string minimumSecurity = "0";
};

// Copies the demo into the door's directory and writes TARNWELL.DEF.
void setUpDemo(DoorProcess& door, const DemoConfig& config = {});

// DORINFO1.DEF for a remote caller at 2400 bps: graphics 2 (ANSI colour) or
// 0 (plain text), security 10. CR LF line ends, as a board writes them.
std::string dorInfoCaller(int graphics = 2);

// Types a line (the text and CR) after waiting for `prompt` on the caller's
// screen (its trailing blanks aside); false when the prompt never came.
bool answer(DoorProcess& door, const std::string& prompt, const std::string& text);

}  // namespace tarnwell::testing
