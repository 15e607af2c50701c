/*
 * Turns the command tail into a CommandLine by running the rows of doorSwitches() over it, and
 * separately lists the slash words that match no row. The parse works on a copy in a fixed order:
 * path switches are cut out first, then the node number and the other rows are read from the
 * upper-cased rest. Each row says how its value is delimited, and its take function stores that
 * value.
 */
#include "doorfiles/command_line.h"

#include <optional>
#include <span>
#include <string>

#include "common/basic_text.h"
#include "doorfiles/door_switches.h"

namespace tarnwell {

namespace {

void readNodeNumber(CommandLine& line, const std::string& tail) {
    const double node = numericValue(tail);
    line.nodeGiven = node > 0;
    // A node of 2.5 gives 3.5, rounded half-even to record 4 and node " 3"; a node of -5 gives -4,
    // raised to record 2 and node " 1".
    line.rbbsRecord = roundToInt(node + 1);
    if (line.rbbsRecord < 2) line.rbbsRecord = 2;
    line.nodeNumber = numberText(static_cast<double>(line.rbbsRecord) - 1);
}

bool isWordEnd(char c) {
    return c == ' ' || c == '\t';
}

// Takes every `row.text` (either case) and the rest of its word out of
// `tail`; the first one's word is the row's value.
void takePath(CommandLine& line, const DoorSwitch& row, std::string& tail) {
    std::optional<std::string> first;
    // The erase moves the following text down to `at`, so the search resumes there, on a fresh
    // upper-cased copy because the tail has changed.
    for (size_t at = upperCase(tail).find(row.text); at != std::string::npos;
         at = upperCase(tail).find(row.text, at)) {
        const size_t start = at + row.text.size();
        size_t end = start;
        while (end < tail.size() && !isWordEnd(tail[end])) ++end;
        if (!first) first = tail.substr(start, end - start);
        // The blank after the word stays, so its neighbours are not joined into one word.
        tail.erase(at, end - at);
    }
    if (first) row.take(line, *first);
}

// The first `row.text` in the upper-cased `text` and its value, when it is
// given.
std::optional<std::string_view> valueIn(const DoorSwitch& row, std::string_view text) {
    const std::string found = std::string(row.text) + std::string(row.literal);
    const size_t at = text.find(found);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view after = text.substr(at + found.size());
    switch (row.value) {
        case SwitchValue::None:
        case SwitchValue::Literal:
        case SwitchValue::Path:
            return std::string_view();
        case SwitchValue::Number:
            return after.substr(0, row.width);
        case SwitchValue::Digits: {
            size_t digits = 0;
            while (digits < after.size() && digits < row.width && after[digits] >= '0' &&
                   after[digits] <= '9') {
                ++digits;
            }
            // Only the first place the switch stands is looked at: "/H=x /H=5" yields no value.
            if (digits == 0) return std::nullopt;
            return after.substr(0, digits);
        }
    }
    return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(std::string_view tail) {
    CommandLine line;
    std::string rest(tail);
    const std::span<const DoorSwitch> rows = doorSwitches();
    for (const DoorSwitch& row : rows) {
        if (row.value == SwitchValue::Path) takePath(line, row, rest);
    }
    // The values found below are views into this string, so it must outlive the loop.
    const std::string text = upperCase(trimLeadingBlanks(rest));
    readNodeNumber(line, text);
    // From the last row to the first: the earlier of two rows that set the
    // same field wins.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->value == SwitchValue::Path) continue;
        if (const std::optional<std::string_view> value = valueIn(*row, text)) {
            row->take(line, *value);
        }
    }
    return line;
}

std::vector<std::string> unknownSwitches(std::string_view tail) {
    std::vector<std::string> unknown;
    size_t at = 0;
    while (at < tail.size()) {
        const size_t start = tail.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        size_t end = tail.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = tail.size();
        at = end;
        const std::string_view word = tail.substr(start, end - start);
        // The word holds at least one character, since `start` is a non-blank, so word[0] exists.
        if (word[0] == '/' && doorSwitchNamed(upperCase(word)) == nullptr) {
            unknown.emplace_back(word);
        }
    }
    return unknown;
}

}  // namespace tarnwell
