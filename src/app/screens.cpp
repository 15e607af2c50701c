#include "app/screens.h"

#include <algorithm>
#include <type_traits>

#include "browser/browse.h"
#include "browser/database_setup.h"
#include "browser/keyword_search.h"
#include "browser/result_list.h"
#include "browser/search_menu.h"
#include "browser/title_screen.h"
#include "errors/exits.h"
#include "terminal/local_keys.h"

namespace tarnwell {

namespace {

// A screen as the dispatcher runs it: handed the chosen search (none before
// the menu's first answer), it hands over the next screen.
using ScreenRun = Handover (*)(Door&, const ChosenSearch&);

// `screen` as a ScreenRun: the chosen search goes to the screens that take it.
template <auto screen>
Handover runOf(Door& door, const ChosenSearch& search) {
    if constexpr (std::is_invocable_v<decltype(screen), Door&, const ChosenSearch&>) {
        return screen(door, search);
    } else {
        return screen(door);
    }
}

// The screen of each kind of search, which runs it on the search screen the
// menu drew. A new kind of search is its screen and its row here.
constexpr struct SearchScreen {
    SearchKind kind;
    Screen (*run)(Door&, const ChosenSearch&);
} kSearchScreens[] = {
    {SearchKind::Index, indexSearch},
    {SearchKind::Keyword, keywordSearch},
};

constexpr bool hasSearchScreen(SearchKind kind) {
    return std::ranges::any_of(kSearchScreens,
                               [kind](const SearchScreen& row) { return row.kind == kind; });
}
static_assert(std::ranges::all_of(kSearchKinds, hasSearchScreen),
              "every kind of search has its screen in kSearchScreens");

// Screen::Search: the screen of the chosen search's kind.
Handover runSearch(Door& door, const ChosenSearch& search) {
    for (const SearchScreen& row : kSearchScreens) {
        if (search.entry.type != nullptr && row.kind == search.entry.type->kind) {
            return row.run(door, search);
        }
    }
    returnToBoard(door);
}

// Every screen and the function that runs it.
constexpr struct {
    Screen screen;
    ScreenRun run;
} kScreens[] = {
    {Screen::OpenDatabase, runOf<openDatabase>},     {Screen::TitleScreen, runOf<titleScreen>},
    {Screen::SearchMenu, runOf<searchMenu>},         {Screen::Search, runSearch},
    {Screen::BrowseRecord, runOf<browseRecord>},     {Screen::ResultList, runOf<resultList>},
    {Screen::NotFoundScreen, runOf<notFoundScreen>},
};

Handover runScreen(Door& door, Screen screen, const ChosenSearch& search) {
    for (const auto& row : kScreens) {
        if (row.screen == screen) return row.run(door, search);
    }
    returnToBoard(door);
}

}  // namespace

void runScreens(Door& door, Screen first) {
    Screen screen = first;
    ChosenSearch search;  // the menu's last answer's; kept until its next one
    for (;;) {
        serviceSysopKeys(door);
        ScopeGuard scope(door, ErrorScope::Session);
        Handover handover = runScreen(door, screen, search);
        if (handover.search) search = std::move(*handover.search);
        screen = handover.next;
    }
}

}  // namespace tarnwell
