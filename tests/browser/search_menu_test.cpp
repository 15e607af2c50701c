// Menu answers and the file names of a search.
#include "browser/search_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "browser_world.h"
#include "doorfiles/search_table.h"

namespace tarnwell::browser_test {
namespace {

// Follows a typed menu answer to the files it selects and the search it starts. The visits type an
// answer and then look at the names the door read and at the state it keeps in door.database,
// because the answer's own text goes into the file names while its number picks the search. The
// count of reads compares names exactly, so the case of the letters matters. The remaining tests
// call the functions for file names and search entries directly, without a visit.
int timesRead(const BrowserWorld& w, const std::string& name) {
    const auto& reads = w.f.fake.files.reads;
    return static_cast<int>(std::count(reads.begin(), reads.end(), name));
}

// The search the menu hands over for an answer: its entry of the table (its
// kind and topic), its topic's index, and its files named with the answer.
void expectChosenSearch(BrowserWorld& w, const std::string& answer, int chosen,
                        const char* screenFile, const char* layoutFile) {
    w.script({{nullptr, ""}, {nullptr, answer}});
    const std::optional<Handover> handover = w.menuHandover();
    ASSERT_TRUE(handover.has_value());
    ASSERT_TRUE(handover->search.has_value());
    EXPECT_EQ(handover->next, Screen::Search);
    const Door& door = w.f.door;
    const ChosenSearch& search = *handover->search;
    const SearchEntry entry = chosenSearchEntry(
        searchEntries({door.config.topicCount, door.database.keywordField}), chosen);
    EXPECT_EQ(search.entry.type, entry.type);
    EXPECT_EQ(search.entry.topic, entry.topic);
    const Topic none{};
    const Topic& topic = entry.topic > 0 ? door.topics[static_cast<size_t>(entry.topic)] : none;
    if (entry.type->perTopic) {
        EXPECT_NE(search.indexHandle, 0);
    }
    EXPECT_EQ(search.indexHandle, topic.indexHandle);
    EXPECT_EQ(search.keyLength, topic.keyLength);
    EXPECT_EQ(search.screenFile, screenFile);
    EXPECT_EQ(search.layoutFile, layoutFile);
}

TEST(SearchMenu, Answers) {
    struct Case {
        const char* answer;
        const char* screenFile;  // nullptr: the menu is shown again
        const char* layoutFile;
        int chosenSearch;
    };
    const Case cases[] = {
        {"0", nullptr, nullptr, 0},
        {"X", nullptr, nullptr, 0},
        {"-1", nullptr, nullptr, 0},
        {"1.5", nullptr, nullptr, 0},  // longer than 2 characters
        {"", nullptr, nullptr, 0},
        {"4", nullptr, nullptr, 0},  // above the 3 searches
        {"1/", nullptr, nullptr, 0},
        {"2\\", nullptr, nullptr, 0},
        {"2x", "MENU2x.SCR", "LAYOUT2x.DSP", 2},
        {"02", "MENU02.SCR", "LAYOUT02.DSP", 2},
        {" 1 ", "MENU1.SCR", "LAYOUT1.DSP", 1},
        {"3", "MENU3.SCR", "LAYOUT3.DSP", 3},
    };
    const auto addFiles = [](BrowserWorld& w) {
        auto& files = w.f.fake.files.files;
        files["MENU2X.SCR"] = files["MENU02.SCR"] = "10,20,\"Key: \"\r\n";
        files["LAYOUT2X.DSP"] = files["LAYOUT02.DSP"] = files["LAYOUT1.DSP"];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer '") + c.answer + "'");
        BrowserWorld w;
        addFiles(w);
        w.script({{nullptr, ""},
                  {nullptr, c.answer},
                  {[&](VtermScreen& s) {
                       if (c.screenFile) {
                           EXPECT_EQ(timesRead(w, "MENU.SCR"), 1);
                           EXPECT_EQ(timesRead(w, c.screenFile), 1);
                       } else {
                           EXPECT_EQ(timesRead(w, "MENU.SCR"), 2);  // read and shown afresh
                           expectAt(s, 23, 10, "Press the number of your selection");
                       }
                   },
                   "Q"},  // ends at the menu; a key not found; a first keyword
                  {nullptr, ""},
                  {nullptr, "Q"}});
        ASSERT_TRUE(w.visit());
        EXPECT_EQ(w.scriptDone(), c.screenFile != nullptr);
        if (c.screenFile) {
            BrowserWorld chosen;
            addFiles(chosen);
            expectChosenSearch(chosen, c.answer, c.chosenSearch, c.screenFile, c.layoutFile);
        }
    }
}

TEST(SearchMenu, QuitEndsTheVisit) {
    for (const char* answer : {"q", "Q", " q "}) {
        SCOPED_TRACE(answer);
        BrowserWorld w;
        w.script({{nullptr, ""}, {nullptr, answer}});
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
        expectAt(w.screen(), 22, 1, "Returning to The Test Board");
    }
}

TEST(SearchMenu, OneSearchShowsNoMenu) {
    const auto oneTopic = [](BrowserWorld& w) {
        w.f.door.config.topicCount = 1;
        w.f.fake.files.files["PEOPLE.DEF"] =
            "people.dbf\r\nname.ndx\r\n1,0,0\r\n1,0,0\r\n3,0,0\r\n5,0,0\r\n1,0,0\r\n";
        w.f.fake.files.files["MENU.SCR"] = "10,20,\"Name key: \"\r\n";
        w.f.fake.files.files["LAYOUT.DSP"] = "1,3,1,Name:\r\n";
    };
    BrowserWorld w;
    oneTopic(w);
    w.script({{nullptr, ""},
              {[](VtermScreen& s) {
                   expectAt(s, 10, 20, "Name key: ");
                   EXPECT_EQ(s.row(23), "");
               },
               "DAV"},
              {[](VtermScreen& s) { expectAt(s, 3, 1, "Name:DAVIS"); }, "S"},
              {[](VtermScreen& s) { expectAt(s, 10, 20, "Name key: "); }, ""},
              {[](VtermScreen& s) { expectAt(s, 3, 1, "Name:ADAMS"); }, "Q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());

    // Without a menu the answer is 0: the first topic's search, with the
    // menu's own screen and layout files.
    BrowserWorld chosen;
    oneTopic(chosen);
    chosen.script({{nullptr, ""}});
    const std::optional<Handover> handover = chosen.menuHandover();
    ASSERT_TRUE(handover.has_value() && handover->search.has_value());
    const ChosenSearch& search = *handover->search;
    EXPECT_EQ(search.entry.type->kind, SearchKind::Index);
    EXPECT_EQ(search.entry.topic, 1);
    EXPECT_NE(search.indexHandle, 0);
    EXPECT_EQ(search.indexHandle, chosen.f.door.topics[1].indexHandle);
    EXPECT_EQ(search.screenFile, "MENU.SCR");
    EXPECT_EQ(search.layoutFile, "LAYOUT.DSP");
}

// Each index search seeks in its own topic's index: the two topics order
// the people differently (by name, by city), so the same key finds another
// first record in each. The browse steps and the result list then walk the
// same index, which the dispatcher hands them with the chosen search.
TEST(SearchMenu, EachIndexSearchSeeksInItsOwnTopicsIndex) {
    const struct {
        const char* answer;
        const char* prompt;
        const char* name;
        const char* city;
        const char* previous;  // the record before it in the topic's index
        const char* after;     // and the record after that one
    } cases[] = {
        {"1", "Enter a name: ", "Name:DAVIS", "City: AUSTIN", "Name:CLARK", "DAVIS"},
        {"2", "Enter a city: ", "Name:CLARK", "City: DENVER", "Name:BAKER", "CLARK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        BrowserWorld w;
        w.script({{nullptr, ""},
                  {nullptr, c.answer},
                  {[&](VtermScreen& s) { expectAt(s, 10, 20, c.prompt); }, "D"},
                  {[&](VtermScreen& s) {
                       expectAt(s, 3, 1, c.name);
                       expectAt(s, 4, 1, c.city);
                   },
                   "P"},
                  {[&](VtermScreen& s) { expectAt(s, 3, 1, c.previous); }, "B"},
                  {[&](VtermScreen& s) {
                       expectAt(s, 1, 1, std::string("01 ") + (c.previous + 5));
                       expectAt(s, 2, 1, std::string("02 ") + c.after);
                   },
                   "Q"}});
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
    }
}

TEST(SearchMenu, FileNameInsertsTheTypedAnswer) {
    struct Case {
        const char* base;
        const char* answer;
        const char* name;
    };
    // The answer goes before the first dot, or at the end when there is none. The part before the
    // dot is first cut to 7 characters: SEARCHES becomes SEARCHE and then SEARCHE2. The cut does
    // not grow with the answer, so "02" gives the 9 characters of SEARCHE02.
    const Case cases[] = {
        {"SEARCHES.SCR", "2", "SEARCHE2.SCR"},
        {"SEARCHES.SCR", "02", "SEARCHE02.SCR"},
        {"MENU.SCR", "3", "MENU3.SCR"},
        {"LAYOUT", "1", "LAYOUT1"},
        {"A.B.C", "1", "A1.B.C"},
        {"LONGNAMES", "2", "LONGNAM2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchFileName(c.base, c.answer), c.name) << c.base << " + " << c.answer;
    }
}

}  // namespace
}  // namespace tarnwell::browser_test
