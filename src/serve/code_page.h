// How tarnwell-serve finds the code page of the caller's terminal before the
// name prompt: by the terminal type the transport gives (telnet's
// TERMINAL-TYPE, the rlogin handshake, TERM under --stdio), by the locale
// under --stdio, or else by asking the terminal itself where its cursor is
// before and after one character written in UTF-8. Pure pieces, so that they
// can be tested and fuzzed on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell {

enum class CodePage { Cp437, Utf8 };

// "UTF-8" or "code page 437", for the sysop's notes.
const char* codePageName(CodePage codePage);

// The code page a terminal type stands for, case ignored: xterm*, screen*,
// tmux*, rxvt-unicode*, alacritty*, foot*, kitty*, wezterm*, linux and vt220
// (today's terminals) are UTF-8; ansi, ansi-bbs, pcansi, syncterm, cterm and
// cp437 (the BBS terminals) are code page 437, and so is dumb, which knows
// no escape codes to ask with. Nothing for any other type or none: the
// terminal is then asked.
std::optional<CodePage> codePageOfTerminalType(std::string_view type);

// The code page the locale names, taken as the C library takes the
// character set: from the first of LC_ALL, LC_CTYPE and LANG that is set and
// not empty. UTF-8 when its codeset (after the dot) is UTF-8 in any
// spelling, code page 437 when it names another one, nothing when it names
// none (C, POSIX) or all three are unset.
std::optional<CodePage> codePageOfLocale(const char* lcAll, const char* lcCtype, const char* lang);

// The question for a terminal whose code page nothing else tells: at the
// start of the line a cursor position request, the one character é written
// in UTF-8 (two bytes), a second request, then the line cleared. A UTF-8
// terminal moves one column between its two answers, a code page 437
// terminal two (├⌐).
std::string cursorQuestion();

// Takes the terminal's cursor position reports (ESC [ row ; column R) out of
// what the caller sends, so that an answer never reaches the name or the
// door as typing, and passes everything else on in its order. Fed one byte
// at a time (after telnet is taken out).
class CursorReports {
public:
    // The longest report taken: ESC [, two numbers of up to 5 digits, the
    // semicolon and R.
    static constexpr size_t kMaxReportLength = 14;

    // Takes the next byte. Appends to `passed` what is not part of a report:
    // bytes held as the beginning of one are given out, in order, as soon as
    // they turn out to be something else.
    void take(uint8_t byte, std::string& passed);
    // Gives out the bytes held (a report begun but not ended).
    void flush(std::string& passed);
    bool holding() const { return !held_.empty(); }

    // How many reports came.
    size_t count() const { return count_; }
    // What the first two reports tell: the cursor one column further on the
    // same row is UTF-8, two or more code page 437; nothing before two
    // reports or for any other move.
    std::optional<CodePage> verdict() const;

private:
    std::string held_;
    size_t count_ = 0;
    std::vector<std::pair<long, long>> positions_;  // the first two, row and column
};

}  // namespace tarnwell
