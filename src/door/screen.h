// The screens of the caller's dialogue. Each screen runs and names the next
// one; the dispatcher runs them until an exit ends the visit.
#pragma once

#include <optional>
#include <utility>

#include "door/chosen_search.h"

namespace tarnwell {

enum class Screen {
    OpenDatabase,
    TitleScreen,
    SearchMenu,
    Search,  // the chosen search's own screen, as its kind says
    BrowseRecord,
    ResultList,
    NotFoundScreen,
};

// What a screen hands over: the next screen and, from the search menu, the
// search it starts. The dispatcher hands that search to the screens of a
// search until the menu hands over another.
struct Handover {
    // Not explicit: every screen but the menu hands over a Screen alone.
    Handover(Screen screen) : next(screen) {}
    Handover(Screen screen, ChosenSearch chosen) : next(screen), search(std::move(chosen)) {}

    Screen next;
    std::optional<ChosenSearch> search;
};

}  // namespace tarnwell
