// The screens of the caller's dialogue. Each screen runs and names the next
// one; the dispatcher runs them until an exit ends the visit.
#pragma once

namespace tarnwell {

enum class Screen {
    OpenDatabase,
    TitleScreen,
    SearchMenu,
    IndexSearch,
    KeywordSearch,
    BrowseRecord,
    ResultList,
    NotFoundScreen,
};

}  // namespace tarnwell
