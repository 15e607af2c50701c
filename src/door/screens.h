// The caller's dialogue as a chain of screens: each screen runs and names
// the next one; a small loop runs them until an exit ends the visit.
#pragma once

#include "door/door.h"

namespace tarnwell {

enum class Screen {
    OpenDatabase,
    TitleScreen,
    SearchMenu,
    KeywordSearch,
    BrowseRecord,
    ResultList,
    NotFoundScreen,
};

// Runs screens from `first` on; never returns (every path ends in an exit).
[[noreturn]] void runScreens(Door& door, Screen first);

}  // namespace tarnwell
