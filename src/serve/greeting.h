// The steps before the door: the transport's handshake, the caller's code
// page and the caller's name. The connection is read a byte at a time, so
// that whatever the caller typed past them is left for the door.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "serve/code_page.h"
#include "serve/connection.h"
#include "serve/serve_options.h"
#include "system/visit_end.h"

namespace tarnwell {

// How long the greeting waits for a terminal's answers; nothing else waits
// for them. A client that answers nothing has its first prompt after
// kTerminalTypeWait and kCursorAnswerWait, within a second of connecting.
// From the start, for a telnet client's answer to the question for its
// terminal type (WILL or WONT TERMINAL-TYPE).
inline constexpr std::chrono::milliseconds kTerminalTypeWait{300};
// From the start, for the name itself once the client said it will give it.
inline constexpr std::chrono::milliseconds kTerminalTypeNameWait{450};
// For the two answers to the cursor position question.
inline constexpr std::chrono::milliseconds kCursorAnswerWait{500};

// The line a caller hears when the door cannot serve now.
inline constexpr const char* kDoorClosedLine =
    "The door is closed just now. Please call again later.";

// The caller the greeting lets in (tarnwell::Caller is the door's record of a
// drop file's caller).
struct GreetedCaller {
    std::string name;  // UTF-8
    CodePage codePage = CodePage::Cp437;
};

struct GreetingEnd {
    // The caller, when the door is to be started.
    std::optional<GreetedCaller> caller;
    // Without a caller, why not: HungUp, TimeUp (no handshake or name in
    // time) or Refused.
    VisitEnd ending = VisitEnd::Refused;
    // The caller's name as far as it is known, also for a caller refused.
    std::string name;
};

// Greets the caller on `connection` as the transport of `options` wants:
// telnet's offers and the question for the terminal type, or the rlogin
// handshake; then the code page (forced by --utf8 or --cp437, else by the
// terminal type the transport gives, by TERM and the locale under --stdio,
// else by asking the terminal); then the name (from the transport, --guest,
// or the question). Telnet commands and cursor position reports that come
// meanwhile are taken out, never seen as typing. With `closed` (the door
// cannot serve now) the caller is told kDoorClosedLine as soon as the
// transport lets the server speak, and refused. Notes for the sysop go
// through serverLine.
GreetingEnd greet(Connection& connection, const ServeOptions& options, bool closed);

}  // namespace tarnwell
