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

Screen runScreen(Door& door, Screen screen) {
    switch (screen) {
        case Screen::OpenDatabase:
            return openDatabase(door);
        case Screen::TitleScreen:
            return titleScreen(door);
        case Screen::SearchMenu:
            return searchMenu(door);
        case Screen::KeywordSearch:
            return keywordSearch(door);
        case Screen::BrowseRecord:
            return browseRecord(door);
        case Screen::ResultList:
            return resultList(door);
        case Screen::NotFoundScreen:
            return notFoundScreen(door);
    }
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
