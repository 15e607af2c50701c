// How a visit ended, as the door tells tarnwell-serve. The door's exit code
// is 0 whatever happened (boards want it so), so the server names a file in
// the call's folder (the node's, only the server's user may write there) in
// the door's environment, and the door leaves one word there as it ends. Under a board the variable is not set and
// nothing is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

enum class VisitEnd {
    Returned,  // the normal return to the board (also after an error)
    HungUp,    // the caller hung up, or the door was told to stop
    TimeUp,    // the time limit, or the idle time, ran out
    Refused,   // the caller was not let in
};

// The environment variable that names the file: an absolute path.
inline constexpr const char* kVisitEndVariable = "TARNWELL_VISIT_END";

// "returned", "hung up", "time up", "refused".
const char* visitEndWord(VisitEnd end);

// Writes the word (and LF) to `path` as a new file of mode 0600: never
// through a symbolic link, never over a file that is there, never a relative
// path. False when it could not be written.
bool writeVisitEnd(const std::string& path, VisitEnd end);

// The word left at `path`, read without following a symbolic link and only
// from a regular file; nothing when there is none or it holds something else.
std::optional<VisitEnd> readVisitEnd(const std::string& path);

}  // namespace tarnwell
