/*
 * Normalises the name in a port setting once, so that the STDIO test and the COM number both
 * compare against the same trimmed, upper-case text. Text without a colon is taken whole, and
 * blank text gives an empty name.
 */
#include "line/line_names.h"

#include <cctype>
#include <string>

namespace tarnwell {

std::string lineNameOf(std::string_view text) {
    std::string name(text.substr(0, text.find(':')));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool namesStandardIo(std::string_view setting) {
    return lineNameOf(setting) == "STDIO";
}

int serialPortOf(std::string_view portName) {
    const std::string name = lineNameOf(portName);
    // One or two digits remain after these tests, so stoi can neither throw nor overflow; COM0
    // parses to 0, the answer for no port.
    if (name.size() < 4 || name.size() > 5 || name.compare(0, 3, "COM") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
        return 0;
    }
    return std::stoi(name.substr(3));
}

}  // namespace tarnwell
