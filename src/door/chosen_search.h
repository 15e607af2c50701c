// The search the caller chose at the menu, as the menu hands it to the
// screens of that search: its entry of the search table, its topic's open
// index, and the screen and layout files it is shown with. It lives from one
// menu answer to the next; the dispatcher keeps it and hands it on.
#pragma once

#include <string>

#include "doorfiles/search_table.h"

namespace tarnwell {

struct ChosenSearch {
    // Its row of the search table and its topic (for a row per topic); the
    // type is null while no search has been chosen.
    SearchEntry entry{};
    // Its topic's open index and that index's key length; 0 when it has no
    // topic or the topic no index (then every seek fails, and an index that
    // leads past the table is reported as "the index").
    int indexHandle = 0;
    int keyLength = 0;
    // Its search screen and record layout: the menu's files named with the
    // menu answer as typed, or without a menu the menu's own.
    std::string screenFile;
    std::string layoutFile;
};

}  // namespace tarnwell
