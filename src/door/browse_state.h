// What the browse keeps from one screen to the next. Everything else a
// screen needs it is handed as an argument or a return value; each member
// here says who sets it and who reads it.
#pragma once

#include <array>
#include <string>

#include "door/database_session.h"

namespace tarnwell {

struct BrowseState {
    // The record and key the browse stands on. Set by the index search, the
    // browse steps, the result list's steps and row choice, and the keyword
    // search's find; read by the browse screen's record display and by the
    // result list, which starts from them.
    double currentRecord = 0;
    std::string currentKey;
    // Set by a browse step (true: the next browse menu is the short prompt)
    // and by every screen that leaves the browse (false); read by the browse
    // screen's menu.
    bool shortPrompt = false;
    // The entries the browse screen's last record display drew: set by the
    // browse screen, read by the result list for its number of columns.
    int layoutLineCount = 0;
    // The result list's walk key: set by each step of the list, read when a
    // row is chosen. It lives as long as the visit: a row past the end of
    // the index holds the key of the list's last step, even of an earlier list.
    std::string workKey;
    // The lines each field entry (1 to 75) took in the previous record
    // display: set by the record display and read by the next one, which
    // blanks the lines a shorter text leaves.
    std::array<int, kMaxFields + 1> fieldLineCounts{};
};

}  // namespace tarnwell
