// numericValue, the number reader under every number item of the door's
// files, and the print form it feeds: the value of any text is finite, and
// its print form reads back to the same value within 7 significant digits.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/basic_text.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::FuzzBytes(data, size).rest();
    const double value = numericValue(text);
    if (!std::isfinite(value)) __builtin_trap();
    const std::string printed = numberText(value);
    const double again = numericValue(printed);
    if (std::fabs(again - value) > std::fabs(value) * 1e-6) __builtin_trap();
    roundToInt(value);
    return 0;
}
