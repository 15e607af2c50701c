/*
 * Runs the caller's dialogue as a loop over a table of screen functions, each returning the screen
 * to run next. The loop has no exit of its own: a visit ends when something called from it leaves
 * for the board.
 */
#include "app/screens.h"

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

// Every screen and the function that runs it.
constexpr struct {
    Screen screen;
    Screen (*run)(Door&);
} kScreens[] = {
    {Screen::OpenDatabase, openDatabase},   {Screen::TitleScreen, titleScreen},
    {Screen::SearchMenu, searchMenu},       {Screen::IndexSearch, indexSearch},
    {Screen::KeywordSearch, keywordSearch}, {Screen::BrowseRecord, browseRecord},
    {Screen::ResultList, resultList},       {Screen::NotFoundScreen, notFoundScreen},
};

Screen runScreen(Door& door, Screen screen) {
    for (const auto& row : kScreens) {
        if (row.screen == screen) return row.run(door);
    }
    // Reached for a screen without a row in the table; the call does not come back, so no screen
    // is returned.
    returnToBoard(door);
}

}  // namespace

void runScreens(Door& door, Screen first) {
    Screen screen = first;
    for (;;) {
        serviceSysopKeys(door);
        ScopeGuard scope(door, ErrorScope::Session);
        screen = runScreen(door, screen);
    }
}

}  // namespace tarnwell
