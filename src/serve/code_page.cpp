/*
 * Decides between UTF-8 and code page 437 from a terminal's type, its locale or the distance its
 * cursor moves. The two lookups keep no state and return nothing when they cannot tell, which
 * leaves room for another source. With cursorQuestion sent, every incoming byte goes through take,
 * which collects positions and passes the rest on; verdict then compares the first two, and flush
 * releases a report left unfinished.
 */
#include "serve/code_page.h"

#include <cstdlib>

namespace tarnwell {

namespace {

constexpr char kEscape = '\x1b';

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool digit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// Whether `held` (ESC and what follows) can still become a report once more
// bytes come: ESC [ digits ; digits, each number at most 5 digits.
bool reportBeginning(std::string_view held) {
    // The R is still to come, so at most 13 bytes may be held: ESC [ 12345 ; 12345.
    if (held.size() > CursorReports::kMaxReportLength - 1) return false;
    if (held.size() >= 2 && held[1] != '[') return false;
    size_t semicolons = 0;
    size_t run = 0;
    for (size_t at = 2; at < held.size(); ++at) {
        const auto byte = static_cast<uint8_t>(held[at]);
        if (byte == ';') {
            if (run == 0 || ++semicolons > 1) return false;
            run = 0;
        } else if (!digit(byte) || ++run > 5) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* codePageName(CodePage codePage) {
    return codePage == CodePage::Utf8 ? "UTF-8" : "code page 437";
}

std::optional<CodePage> codePageOfTerminalType(std::string_view type) {
    const std::string name = lowerCase(type);
    for (std::string_view family :
         {"xterm", "screen", "tmux", "rxvt-unicode", "alacritty", "foot", "kitty", "wezterm"}) {
        if (startsWith(name, family)) return CodePage::Utf8;
    }
    // Compared whole, unlike the families above: "linux-16color" gets no answer here.
    if (name == "linux" || name == "vt220") return CodePage::Utf8;
    for (std::string_view bbs :
         {"ansi", "ansi-bbs", "pcansi", "syncterm", "cterm", "cp437", "dumb"}) {
        if (name == bbs) return CodePage::Cp437;
    }
    return std::nullopt;
}

std::optional<CodePage> codePageOfLocale(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* locale = nullptr;
    for (const char* variable : {lcAll, lcCtype, lang}) {
        if (variable != nullptr && *variable != '\0') {
            locale = variable;
            break;
        }
    }
    if (locale == nullptr) return std::nullopt;
    const std::string_view text(locale);
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string codeset;
    // For "de_DE.UTF-8@euro" the dot is at 5 and the @ at 11, so 5 characters are taken and "utf8"
    // remains. Without an @ the count is huge and substr stops at the end.
    for (char c : lowerCase(text.substr(dot + 1, text.find('@', dot) - dot - 1))) {
        if (c != '-' && c != '_') codeset += c;
    }
    if (codeset.empty()) return std::nullopt;
    return codeset == "utf8" ? CodePage::Utf8 : CodePage::Cp437;
}

std::string cursorQuestion() {
    return "\r\x1b[6n\xc3\xa9\x1b[6n\r\x1b[K";
}

void CursorReports::take(uint8_t byte, std::string& passed) {
    if (held_.empty()) {
        if (byte == kEscape) {
            held_ += kEscape;
        } else {
            passed += static_cast<char>(byte);
        }
        return;
    }
    // R ends a report only after a digit of the second number; ESC [ 5 ; R falls through and is
    // given out as typing.
    if (byte == 'R' && held_.size() > 2 && held_.find(';') != std::string::npos &&
        held_.back() != ';') {
        const size_t semicolon = held_.find(';');
        const long row = std::strtol(held_.c_str() + 2, nullptr, 10);
        const long column = std::strtol(held_.c_str() + semicolon + 1, nullptr, 10);
        // Later reports are still swallowed and counted, but cannot change the verdict.
        if (positions_.size() < 2) positions_.emplace_back(row, column);
        ++count_;
        held_.clear();
        return;
    }
    held_ += static_cast<char>(byte);
    if (reportBeginning(held_)) return;
    // Not a report: what was held goes on; an ESC that ended it may begin one.
    held_.pop_back();
    flush(passed);
    take(byte, passed);
}

void CursorReports::flush(std::string& passed) {
    passed += held_;
    held_.clear();
}

std::optional<CodePage> CursorReports::verdict() const {
    if (positions_.size() < 2 || positions_[0].first != positions_[1].first) return std::nullopt;
    const long moved = positions_[1].second - positions_[0].second;
    // From column 1, an answer of 2 gives 1 here, and an answer of 3 gives 2.
    if (moved == 1) return CodePage::Utf8;
    if (moved >= 2) return CodePage::Cp437;
    return std::nullopt;
}

}  // namespace tarnwell
