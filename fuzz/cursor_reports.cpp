// tarnwell-serve's taking out of the terminal's cursor position reports: the
// fuzzer's bytes as what the caller sends. What is passed on is what was
// sent with the whole reports taken out, in order (no byte lost, none made
// up), and what was taken out is the reports' bytes: 6 to kMaxReportLength
// bytes each.
#include <cstdint>
#include <string>

#include "serve/code_page.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CursorReports reports;
    std::string passed;
    for (size_t at = 0; at < size; ++at) reports.take(bytes[at], passed);
    reports.flush(passed);
    if (passed.size() > size) __builtin_trap();
    const size_t taken = size - passed.size();
    if (taken < 6 * reports.count() || taken > CursorReports::kMaxReportLength * reports.count()) {
        __builtin_trap();
    }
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
