// The keyword search: the match rule, the mode answers and the found menu.
#include "browser/keyword_search.h"

#include <gtest/gtest.h>

#include "browser_world.h"

namespace tarnwell::browser_test {
namespace {

TEST(KeywordSearch, Match) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
        SearchMode mode;
        bool matches;
    };
    const Case cases[] = {
        {"MONEY", "ON", "", SearchMode::FirstOnly, true},
        {"NEW YORK CITY", "NEW YORK", "", SearchMode::FirstOnly, true},
        {"NEW  YORK", "NEW YORK", "", SearchMode::FirstOnly, false},
        {"BANK FARM", "BANK", "FARM", SearchMode::Both, true},
        {"MONEY BANK", "BANK", "FARM", SearchMode::Both, false},
        {"MONEY BANK", "BANK", "FARM", SearchMode::Either, true},
        {"FARM", "BANK", "FARM", SearchMode::Either, true},
        {"NONE", "BANK", "FARM", SearchMode::Either, false},
        {"FARM", "BANK", "FARM", SearchMode::FirstOnly, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keywordsMatch(c.text, c.first, c.second, c.mode), c.matches)
            << c.text << " / " << c.first << " / " << c.second;
    }
}

// fieldMatches against upper-casing a byte at a time and keywordsMatch, on
// fields of every length up to 70 (searched a byte, sixteen or thirty-two
// places at a time) with the keyword at every place: lower and
// upper case, the edges of a-z, bytes from 80h up (never upper-cased), a near
// miss that shares the keyword's first and last bytes.
TEST(KeywordSearch, FieldMatchesAgreesWithTheMatchRuleAtEveryPlace) {
    const std::string fillers[] = {"x", "\x82", "z@a[`{Z", "N", "ne\341dle"};
    const std::string words[] = {"needle", "NeEdLe", "n\x82", "NE", "E", "NEEDLE", "za", "aZ"};
    for (const std::string& filler : fillers) {
        for (const std::string& word : words) {
            for (size_t length = 0; length <= 70; ++length) {
                for (size_t at = 0; at <= length; ++at) {
                    std::string text;
                    while (text.size() < length) text += filler;
                    text.resize(length);
                    text.insert(at, at % 3 == 0 ? "NEEDLx" : word);
                    std::string upper = text;
                    for (char& c : upper) {
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    }
                    // nEEDLE: a keyword with a-z in it is never in upper-cased text.
                    for (const std::string& first :
                         {std::string("NEEDLE"), std::string("N\x82"), std::string("ZA"),
                          std::string("AZ"), std::string("nEEDLE")}) {
                        for (SearchMode mode :
                             {SearchMode::FirstOnly, SearchMode::Either, SearchMode::Both}) {
                            const std::string second = mode == SearchMode::FirstOnly ? "" : "E";
                            ASSERT_EQ(fieldMatches(text, first, second, mode),
                                      keywordsMatch(upper, first, second, mode))
                                << text << " / " << first;
                        }
                    }
                }
            }
        }
    }
}

// A run of records tested at once finds the first (or last) record that a
// test of each record alone finds, in every mode: keywords in one record,
// apart in two, in other fields, across the field's edges.
TEST(KeywordSearch, ARunOfRecordsFindsWhatEachRecordFinds) {
    constexpr size_t kLength = 30, kOffset = 7, kField = 16;
    const std::string fields[] = {"nothing", "bank", "farm", "a farm bank", "BANKFARM",
                                  "             ban", "k"};
    std::string records;
    constexpr size_t kCount = 300;
    for (size_t r = 0; r < kCount; ++r) {
        // The keywords also stand outside the field, and across its edges
        // with "k" and "ban".
        std::string record = "*FARBAN" + std::string(kField, ' ') + "K FARM ";
        const std::string& field = fields[(r * r + 3 * r) / 7 % 7];
        record.replace(kOffset, field.size(), field);
        records += record;
    }
    for (const SearchMode mode : {SearchMode::FirstOnly, SearchMode::Either, SearchMode::Both}) {
        const KeywordTest test("BANK", mode == SearchMode::FirstOnly ? "" : "FARM", mode);
        for (size_t from = 0; from < kCount; from += 7) {
            for (const size_t count : {size_t(1), size_t(2), size_t(9), kCount - from}) {
                if (from + count > kCount) continue;
                SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", records " +
                             std::to_string(from) + " + " + std::to_string(count));
                const char* run = records.data() + from * kLength;
                size_t first = count, last = count;
                for (size_t r = 0; r < count; ++r) {
                    if (!test.matches(std::string_view(run + r * kLength + kOffset, kField))) {
                        continue;
                    }
                    if (first == count) first = r;
                    last = r;
                }
                ASSERT_EQ(test.firstMatch(run, count, kLength, kOffset, kField), first);
                ASSERT_EQ(test.lastMatch(run, count, kLength, kOffset, kField), last);
            }
        }
    }
}

void expectFound(VtermScreen& s, const std::string& name) {
    expectAt(s, 3, 1, "Name:" + name + " ");
    expectAt(s, 23, 19, "(P)revious, (S)earch again, (Q)uit,");
}

// Keywords "bank" and "farm": either finds ADAMS first, both DAVIS.
TEST(KeywordSearch, ModeAnswers) {
    struct Case {
        std::vector<std::string> answers;
        std::string firstMatch;
    };
    const Case cases[] = {
        {{"2"}, "DAVIS"}, {{"2.5"}, "DAVIS"}, {{"1.5"}, "DAVIS"},
        {{"1"}, "ADAMS"}, {{"1.4"}, "ADAMS"}, {{"0.4", "3", "abc", "", "1"}, "ADAMS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front());
        BrowserWorld w;
        std::vector<Step> steps = {
            {nullptr, ""}, {nullptr, "3"}, {nullptr, "bank"}, {nullptr, "farm"}};
        for (const std::string& answer : c.answers) {
            steps.push_back({[](VtermScreen& s) { expectAt(s, 23, 32, "Enter choice:"); }, answer});
        }
        steps.push_back({[&](VtermScreen& s) { expectFound(s, c.firstMatch); }, "Q"});
        w.script(steps);
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
    }
}

TEST(KeywordSearch, OneKeywordAndTheFoundMenu) {
    BrowserWorld w;
    w.script({{nullptr, ""},
              {nullptr, "3"},
              {nullptr, " New York "},
              {nullptr, "   "},  // blanks only: one keyword, no mode question
              {[](VtermScreen& s) { expectFound(s, "BAKER"); }, " N"},
              {[](VtermScreen& s) {
                   expectAt(s, 24, 34, "<INVALID CHOICE>");
                   expectFound(s, "BAKER");
               },
               "N"},
              // NEW  YORK (two blanks) is no match: the walk runs to the end.
              {[](VtermScreen& s) { expectAt(s, 23, 10, "Press the number"); }, "3"},
              {nullptr, "on"},
              {nullptr, ""},
              {[](VtermScreen& s) { expectFound(s, "ADAMS"); }, "s"},
              {[](VtermScreen& s) {
                   expectAt(s, 23, 10, "Press the number");
                   EXPECT_EQ(s.row(3), "");  // cleared
               },
               "3"},
              {nullptr, "nowhere"},
              {nullptr, ""},
              {[](VtermScreen& s) { expectAt(s, 23, 10, "Press the number"); }, "Q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
    const std::string& wire = w.f.sent();
    size_t ends = 0;
    for (size_t at = wire.find("(End of database encountered)"); at != std::string::npos;
         at = wire.find("(End of database encountered)", at + 1)) {
        ++ends;
    }
    EXPECT_EQ(ends, 2u);
    EXPECT_EQ(wire.find("Enter choice:"), std::string::npos);
}

// ADAMS's keywords changed to `stored`, one keyword typed: only a-z are
// upper-cased, in the stored keywords as in the typed one.
TEST(KeywordSearch, OnlyAsciiLettersAreUpperCased) {
    struct Case {
        const char* what;
        std::string stored;  // UTF-8, stored as code page 437
        std::string typed;   // code page 437, as the caller types it
        bool found;
    };
    const Case cases[] = {
        {"a and z at the ends of the range", "lazy", "LAZY", true},
        {"typed in lower case too", "zebra", "zebra", true},
        {"upper case stays", "ZAP", "zap", true},
        {"the byte before a is no letter", "`quote", "@QUOTE", false},
        {"the byte before a matches itself", "`quote", "`QUOTE", true},
        {"the byte after z is no letter", "{brace", "[BRACE", false},
        {"the byte after z matches itself", "{brace", "{BRACE", true},
        {"an 8-bit letter matches itself", "caf\xc3\xa9", "CAF\x82", true},
        {"an 8-bit letter is not upper-cased", "caf\xc3\xa9", "CAF\x90", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserWorld w;
        DatabaseSpec plan = BrowserWorld::peopleSpec();
        plan.rows[0][4] = c.stored;
        w.writeTables(plan);
        const auto atEnd = [](VtermScreen& s) { expectAt(s, 23, 10, "Press the number"); };
        const auto found = [](VtermScreen& s) { expectFound(s, "ADAMS"); };
        w.script({{nullptr, ""},
                  {nullptr, "3"},
                  {nullptr, c.typed},
                  {nullptr, ""},
                  {c.found ? std::function<void(VtermScreen&)>(found) : atEnd, "Q"}});
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
    }
}

// A record marked deleted is matched and shown like any other: DAVIS.
TEST(KeywordSearch, ADeletedRecordIsFoundLikeAnyOther) {
    BrowserWorld w;
    w.markDeleted(4);
    w.script({{nullptr, ""},
              {nullptr, "3"},
              {nullptr, "farm"},
              {nullptr, ""},
              {[](VtermScreen& s) { expectFound(s, "CLARK"); }, "N"},
              {[](VtermScreen& s) {
                   expectFound(s, "DAVIS");
                   expectAt(s, 4, 1, "City: AUSTIN");
                   expectAt(s, 7, 1, "Notes: One line.");
               },
               "Q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

TEST(KeywordSearch, ARecordTheTableNoLongerHoldsIsADamagedDatabase) {
    // PEOPLE.DBF is cut after its first record once the door has it open:
    // ADAMS ("Money bank") is found; walking on meets records the header
    // counts and the file no longer holds. That is no record that did not
    // match: the walk raises error 101 naming the table, and never says
    // "(End of database encountered)".
    BrowserWorld w;
    const std::string& table = w.f.fake.files.files["PEOPLE.DBF"];
    const auto word = [&](size_t at) {
        return static_cast<uint8_t>(table[at]) | static_cast<uint8_t>(table[at + 1]) << 8;
    };
    w.f.fake.files.cutAfterOpen["PEOPLE.DBF"] = word(8) + word(10);  // header and one record
    w.script({{nullptr, ""},
              {nullptr, "3"},
              {nullptr, "bank"},
              {nullptr, ""},
              {[](VtermScreen& s) { expectFound(s, "ADAMS"); }, "N"}});
    try {
        w.visit();
        ADD_FAILURE() << "the walk went on past the cut";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DamagedDatabase);
        EXPECT_NE(std::string(error.what()).find("PEOPLE.DBF"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(w.scriptDone());
    EXPECT_EQ(w.f.sent().find("(End of database encountered)"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell::browser_test
