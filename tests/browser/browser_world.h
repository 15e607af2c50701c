// A small database in the fake platform's files and a door configured for
// it: two topics (a name index and a city index), a keyword field, a memo
// field and a date field. The caller's
// answers are scripted: each time the door waits for input, the next step's
// check runs on the caller's screen and the step's answer is typed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/screens.h"
#include "browser/database_setup.h"
#include "browser/search_menu.h"
#include "browser/title_screen.h"
#include "dbase/dbase_writer.h"
#include "support/door_fixture.h"

namespace tarnwell::browser_test {

using tarnwell::testing::DoorFixture;
using tarnwell::testing::VtermScreen;

struct Step {
    std::function<void(VtermScreen&)> check;
    std::string answer;
};

// 30 words "w001 " to "w060 ": a memo text of 300 characters.
inline std::string longMemo() {
    std::string text;
    for (int word = 1; word <= 60; ++word) {
        const std::string number = std::to_string(word);
        text += "w" + std::string(3 - number.size(), '0') + number + " ";
    }
    return text;
}

// Text of `count` words "wNNN" from `first` on, blank-separated.
inline std::string memoWords(int first, int count) {
    std::string text;
    for (int word = first; word < first + count; ++word) {
        const std::string number = std::to_string(word);
        if (!text.empty()) text += " ";
        text += "w" + std::string(3 - number.size(), '0') + number;
    }
    return text;
}

inline const std::string kFourLineMemo =
    "Alpha beta\nGamma delta " + memoWords(1, 50);  // about 270 characters: four lines

class BrowserWorld {
public:
    BrowserWorld() {
        writeTables();
        configure();
        f.fake.clock.onIdle = [this] { nextStep(); };
    }

    static DatabaseSpec peopleSpec() {
        DatabaseSpec plan;
        plan.tablePath = "PEOPLE.DBF";
        plan.fields = {{"NAME", 'C', 30},
                       {"CITY", 'C', 15},
                       {"BORN", 'D', 8},
                       {"NOTES", 'M', 10},
                       {"KEYWORDS", 'C', 30}};
        plan.rows = {
            {"ADAMS", "BOSTON", "1989-12-31", "Short note.", "Money bank"},
            {"BAKER", "CHICAGO", "", kFourLineMemo, "NEW YORK CITY"},
            {"CLARK", "DENVER", "1970-01-02", "", "farm"},
            {"DAVIS", "AUSTIN", "1980-05-06", "One line.", "bank farm"},
            {"EVANS", "ELPASO", "1975-07-08", longMemo(), "NEW  YORK"},
            {"JONATHAN QUINCY ADAMS-WORTHING", "CAMBRIDGE", "1960-03-04", "", "none"},
        };
        for (int filler = 1; filler <= 20; ++filler) {
            const std::string number = (filler < 10 ? "0" : "") + std::to_string(filler);
            plan.rows.push_back({"FILLER" + number, "AAVILLE", "", "", "nothing"});
        }
        plan.indexes = {{"NAME", "NAME.NDX"}, {"CITY", "CITY.NDX"}};
        return plan;
    }

    // PEOPLE.DBF, PEOPLE.DBT, NAME.NDX and CITY.NDX, of peopleSpec() or a
    // changed copy of it.
    void writeTables(const DatabaseSpec& plan = peopleSpec()) {
        std::string error;
        std::vector<DatabaseFile> made;
        ASSERT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
        for (DatabaseFile& file : made) f.fake.files.files[file.path] = std::move(file.bytes);
    }

    // Sets the deletion flag of record `record` (from 1) of PEOPLE.DBF.
    void markDeleted(int record) {
        std::string& table = f.fake.files.files["PEOPLE.DBF"];
        const auto word = [&](size_t at) {
            return static_cast<uint8_t>(table[at]) | static_cast<uint8_t>(table[at + 1]) << 8;
        };
        table[static_cast<size_t>(word(8) + (record - 1) * word(10))] = '*';
    }

    void configure() {
        DoorConfig& config = f.door.config;
        config.definitionFile = "PEOPLE.DEF";
        config.titleScreenFile = "TITLE.TXT";
        config.topicCount = 2;
        config.menuScreenFile = "MENU.SCR";
        config.layoutFile = "LAYOUT.DSP";
        f.door.topics.assign(3, Topic{});
        auto& files = f.fake.files.files;
        files["PEOPLE.DEF"] =
            "people.dbf\r\n name.ndx \r\nCITY.NDX\r\n"
            "1,0,0\r\n1,0,0\r\n3,0,0\r\n5,0,0\r\n101,30,0\r\n";
        files["TITLE.TXT"] = "T1\r\nT2\r\nT3\r\nT4\r\nT5\r\n";
        files["MENU.SCR"] =
            "2,30,SEARCH MENU\r\n4,20,1) By name\r\n5,20,2) By city\r\n6,20,\"3) Keywords\"\r\n";
        files["MENU1.SCR"] = "10,20,\"Enter a name: \"\r\n";
        files["MENU2.SCR"] = "10,20,\"Enter a city: \"\r\n";
        files["MENU3.SCR"] = "2,30,KEYWORD SEARCH\r\n";
        const std::string layout =
            "0,1,30,PEOPLE\r\n1,3,1,Name:\r\n2,4,1,\"City: \"\r\n3,5,1,\"Born: \"\r\n"
            "4,7,1,\"Notes: \"\r\n";
        files["LAYOUT1.DSP"] = layout;
        files["LAYOUT2.DSP"] = layout;
        files["LAYOUT3.DSP"] = layout;
    }

    void script(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
    }
    bool scriptDone() const { return next_ == steps_.size(); }

    // Runs the visit from OpenDatabase; true when an exit ended it.
    bool visit() {
        return f.ends([&] { runScreens(f.door, Screen::OpenDatabase); });
    }

    // Runs the visit's first screens up to the search menu's answer: what
    // the menu handed over, or none when an exit ended the visit first.
    std::optional<Handover> menuHandover() {
        std::optional<Handover> handover;
        f.ends([&] {
            openDatabase(f.door);
            titleScreen(f.door);
            handover = searchMenu(f.door);
        });
        return handover;
    }

    VtermScreen& screen() { return f.callerScreen(); }

    // Where a text was seen while the door ran (looked for at every poll of
    // the local keyboard): the first row and column on the caller's screen,
    // and whether the sysop's screen showed it.
    struct Sighting {
        int callerRow = 0;
        int callerColumn = 0;
        int localRow = 0;
    };
    void watch(const std::string& text) {
        watched_.push_back({text, {}});
        f.fake.console.onPoll = [this] { lookForWatched(); };
    }
    Sighting sighting(const std::string& text) const {
        for (const auto& [watchedText, seen] : watched_) {
            if (watchedText == text) return seen;
        }
        return {};
    }

    DoorFixture f;

private:
    void nextStep() {
        if (next_ >= steps_.size() || !f.fake.line.toDoor.empty()) return;
        const Step& step = steps_[next_++];
        SCOPED_TRACE("step " + std::to_string(next_));
        if (step.check) step.check(screen());
        f.fake.line.type(step.answer + "\r");
    }

    void lookForWatched() {
        VtermScreen& caller = screen();
        for (auto& [text, seen] : watched_) {
            for (int row = 1; row <= 25; ++row) {
                const size_t at = caller.row(row).find(text);
                if (seen.callerRow == 0 && at != std::string::npos) {
                    seen.callerRow = row;
                    seen.callerColumn = static_cast<int>(at) + 1;
                }
                if (f.localRow(row).find(text) != std::string::npos) seen.localRow = row;
            }
        }
    }

    std::vector<std::pair<std::string, Sighting>> watched_;
    std::vector<Step> steps_;
    size_t next_ = 0;
};

// The caller's screen holds `text` at row, column.
inline void expectAt(VtermScreen& screen, int row, int column, const std::string& text) {
    EXPECT_EQ(screen.text(row, column, static_cast<int>(text.size())), text)
        << "at row " << row << ", column " << column << "\n"
        << screen.dump();
}

}  // namespace tarnwell::browser_test
