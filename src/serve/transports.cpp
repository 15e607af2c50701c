/*
 * Keeps the facts about each transport in one table, which the lookups below read by transport or
 * list as a sentence.
 */
#include "serve/transports.h"

namespace tarnwell {

namespace {

constexpr TransportRow kRows[] = {
    {Transport::Telnet, "--telnet", "telnet", "", true},
    {Transport::Rlogin, "--rlogin", "rlogin", "/RAW", true},
    {Transport::Raw, "--raw", "raw", "/RAW", true},
    {Transport::Stdio, "--stdio", "stdio", "", false},
};

}  // namespace

std::span<const TransportRow> transportRows() {
    return kRows;
}

const TransportRow& transportRow(Transport transport) {
    for (const TransportRow& row : kRows) {
        if (row.transport == transport) return row;
    }
    return kRows[0];
}

const char* transportWord(Transport transport) {
    return transportRow(transport).word;
}

std::string transportOptions(bool (*take)(const TransportRow& row)) {
    std::string list;
    std::string last;
    for (const TransportRow& row : kRows) {
        if (!take(row)) continue;
        // The latest option is held back in last so that it can follow " or ": from a, b and c the
        // list is "a, b" and the result "a, b or c", while a single row comes back alone.
        if (!last.empty()) list += list.empty() ? last : ", " + last;
        last = row.option;
    }
    return list.empty() ? last : list + " or " + last;
}

}  // namespace tarnwell
