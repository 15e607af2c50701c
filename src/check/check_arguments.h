// tarnwell-check's command line: the door's own arguments (node number and
// switches, which decide how some drop files are read), --drop FILE, or
// --help / --version alone. Anything else is a usage error (exit code 2).
#pragma once

#include <string>
#include <vector>

#include "check/configuration_check.h"

namespace tarnwell {

enum class CheckCommand { Run, Help, Version, UsageError };

struct CheckArguments {
    CheckCommand command = CheckCommand::Run;
    CheckOptions options;  // for Run
    std::string error;     // for UsageError: what is wrong, as a sentence
};

// Reads the arguments after the program name.
CheckArguments parseCheckArguments(const std::vector<std::string>& arguments);

// The text of --help.
std::string checkUsageText();

// The exit codes.
inline constexpr int kCheckReady = 0;     // nothing would fail a caller
inline constexpr int kCheckNotReady = 1;  // a problem would
inline constexpr int kCheckUsage = 2;     // the command line is wrong

}  // namespace tarnwell
