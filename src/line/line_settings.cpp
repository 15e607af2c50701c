/*
 * Turns three descriptions of a line format into one LineSettings: the COM device text, the FOSSIL
 * line code and the extended FOSSIL line. The text form is strict: it is cut at commas, each item
 * is judged by its position, and the first bad one throws. The two FOSSIL forms throw nothing,
 * since masks and fallbacks map their format fields to valid values.
 */
#include "line/line_settings.h"

#include <string>
#include <vector>

#include "common/run_time_error.h"

namespace tarnwell {

namespace {

// Drops tabs as well as spaces, and returns a view into the caller's text, which must outlive it.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Only ASCII letters change, whatever the locale; 32 is the distance from 'a' to 'A'.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

[[noreturn]] void badDeviceText(std::string_view text) {
    throw RunTimeError(ErrorCode::BadFileName, "bad COM device text: " + std::string(text));
}

// The value of an all-digit text, or nullopt (also for an empty or overlong
// one).
std::optional<long> digitsValue(std::string_view text) {
    // Nine digits at most keep the value below 1,000,000,000, which fits even a 32-bit long, so
    // the sum below cannot overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isOption(const std::string& item) {
    for (const char* plain : {"RS", "LF", "BIN", "ASC", "TB", "RB"}) {
        if (item == plain) return true;
    }
    for (const char* counted : {"CS", "DS", "CD", "OP"}) {
        const std::string_view prefix(counted);
        if (item.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = std::string_view(item).substr(prefix.size());
        // The first matching prefix decides: CS and CS1000 pass, while CSX is refused without
        // trying the others.
        return rest.empty() || digitsValue(rest).has_value();
    }
    return false;
}

std::vector<std::string_view> splitItems(std::string_view text) {
    std::vector<std::string_view> items;
    for (;;) {
        const size_t comma = text.find(',');
        // Empty items are kept, because an item's position tells what it means: "2400,,8" gives
        // three items, the second empty. The views point into the text passed in.
        items.push_back(trimBlanks(text.substr(0, comma)));
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

ComDeviceText parseComDeviceText(std::string_view text) {
    // Kept untrimmed so that the error quotes the text as it was given.
    const std::string_view whole = text;
    text = trimBlanks(text);
    const size_t colon = text.find(':');
    const std::string name = upper(trimBlanks(text.substr(0, colon)));
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) badDeviceText(whole);
    const auto port = digitsValue(std::string_view(name).substr(3));
    if (!port || *port < 1 || *port > 99) badDeviceText(whole);

    ComDeviceText result;
    result.port = static_cast<int>(*port);
    if (colon == std::string_view::npos) return result;

    const std::vector<std::string_view> items = splitItems(text.substr(colon + 1));
    LineSettings& settings = result.settings;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string item = upper(items[i]);
        if (item.empty()) {
            // Only the first four items have defaults to fall back on. "COM1:" is one empty item
            // and passes; "COM1:2400,N,8,1," ends in an empty fifth item and throws.
            if (i < 4) continue;
            badDeviceText(whole);
        }
        if (i == 0) {
            const auto speed = digitsValue(item);
            if (!speed || *speed < 1) badDeviceText(whole);
            settings.speed = *speed;
        } else if (i == 1) {
            if (item != "N" && item != "E" && item != "O") badDeviceText(whole);
            settings.parity = item[0];
        } else if (i == 2) {
            const auto bits = digitsValue(item);
            if (!bits || *bits < 5 || *bits > 8) badDeviceText(whole);
            settings.dataBits = static_cast<int>(*bits);
        } else if (i == 3) {
            const auto bits = digitsValue(item);
            if (!bits || *bits < 1 || *bits > 2) badDeviceText(whole);
            settings.stopBits = static_cast<int>(*bits);
        } else if (!isOption(item)) {
            badDeviceText(whole);
        }
    }
    return result;
}

// For example, 0xA3 is 101 00 0 11 in binary: speed index 5 (2400), parity index 0 (N), one stop
// bit and 5 + 3 = 8 data bits. The masks keep both table indexes in range for any code.
LineSettings lineSettingsFromFossilCode(uint8_t code) {
    static constexpr long kSpeeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    static constexpr char kParities[4] = {'N', 'O', 'N', 'E'};
    LineSettings settings;
    settings.speed = kSpeeds[(code >> 5) & 7];
    settings.parity = kParities[(code >> 3) & 3];
    settings.stopBits = (code & 0x04) ? 2 : 1;
    settings.dataBits = 5 + (code & 3);
    return settings;
}

LineSettings lineSettingsFromExtendedLine(const FossilDriver::ExtendedLine& line) {
    LineSettings settings;
    // The rate is copied unchecked; SerialDevice::applySettings refuses zero or less before it
    // touches the device.
    settings.speed = line.bitsPerSecond;
    settings.parity = line.parity == 1 ? 'O' : line.parity == 2 ? 'E' : 'N';
    settings.stopBits = (line.stopBits & 1) ? 2 : 1;
    // The mask keeps the result within 5 to 8 data bits whatever the caller passes.
    settings.dataBits = 5 + (line.wordLength & 3);
    return settings;
}

}  // namespace tarnwell
