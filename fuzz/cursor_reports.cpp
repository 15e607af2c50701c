// tarnwell-serve's taking out of the terminal's cursor position reports: the
// fuzzer's bytes as what the caller sends. What is passed on is what was
// sent with the whole reports taken out, in order (no byte lost, none made
// up), and it never holds a whole report.
#include <cstdint>
#include <string>

#include "serve/code_page.h"

using namespace tarnwell;

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `text` holds ESC [ digits ; digits R (each number 1 to 5 digits).
bool holdsReport(const std::string& text) {
    for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
        size_t i = at + 1;
        if (i >= text.size() || text[i++] != '[') continue;
        size_t run = 0;
        while (i < text.size() && digit(text[i])) ++i, ++run;
        if (run == 0 || run > 5 || i >= text.size() || text[i++] != ';') continue;
        run = 0;
        while (i < text.size() && digit(text[i])) ++i, ++run;
        if (run > 0 && run <= 5 && i < text.size() && text[i] == 'R') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CursorReports reports;
    std::string passed;
    for (size_t at = 0; at < size; ++at) reports.take(bytes[at], passed);
    reports.flush(passed);
    if (passed.size() > size) __builtin_trap();
    if (holdsReport(passed)) __builtin_trap();
    // Passed bytes are the input in order with some taken out.
    size_t at = 0;
    for (char c : passed) {
        while (at < size && static_cast<char>(bytes[at]) != c) ++at;
        if (at++ >= size) __builtin_trap();
    }
    if (reports.count() == 0 && passed.size() != size) __builtin_trap();
    (void)reports.verdict();
    return 0;
}
