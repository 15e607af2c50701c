// Which door an end-to-end test runs. Most run the tests' door,
// build/tarnwell-test-door (built with the tests, never installed), with
// TARNWELL_PAUSE_SCALE set so that its pauses (the title's 3 seconds, the
// exits' 2, the database open's 2 or 3, the keyword search's 1) take a
// twentieth of their time; it is the same program as build/tarnwell
// otherwise. A test of the shipped program, or one that needs a pause's
// length (a stop or a key that must come during a pause), runs build/tarnwell
// at real pauses. Without the tests' door (a build with TARNWELL_TEST_PAUSES
// off) every test runs build/tarnwell.
#pragma once

#include <cstdlib>
#include <string>

namespace tarnwell::testing {

enum class Pauses { Scaled, Real };

inline constexpr char kPauseScaleVariable[] = "TARNWELL_PAUSE_SCALE";

// The scale the tests' door is given: 0.05, or TARNWELL_PAUSE_SCALE of the
// tests' own environment (1 runs every test at real pauses).
inline std::string pauseScale() {
    const char* own = std::getenv(kPauseScaleVariable);
    return own != nullptr && *own != '\0' ? own : "0.05";
}

// The door's program for `pauses`.
inline std::string doorProgram(Pauses pauses) {
#ifdef TARNWELL_TEST_DOOR
    if (pauses == Pauses::Scaled) return TARNWELL_TEST_DOOR;
#endif
    (void)pauses;
    return std::string(TARNWELL_BINARY_DIR) + "/tarnwell";
}

// Whether that program is the tests' door, which TARNWELL_PAUSE_SCALE is
// to be given.
inline bool scalesPauses(Pauses pauses) {
    return doorProgram(pauses) != doorProgram(Pauses::Real);
}

}  // namespace tarnwell::testing
