// A keyword walk prints nothing while it reads the table, so it must look at
// the carrier, the stop requests and the time limit itself: each of them,
// arriving in the middle of a walk over a large table, ends the visit long
// before the walk would reach the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "browser/browser_world.h"
#include "common/basic_text.h"
#include "dbase/format.h"

namespace tarnwell::browser_test {
namespace {

constexpr int kRecords = 50000;
constexpr int kStopAt = 5000;          // the stop arrives once the walk reads this record
constexpr int kMustEndBefore = 40000;  // leaves room for a reader that reads far ahead

// PEOPLE.DBF with kRecords records, none of which has the keyword looked for.
void writeLargeTable(BrowserWorld& w) {
    DatabaseSpec plan = BrowserWorld::peopleSpec();
    plan.rows.clear();
    for (int row = 0; row < kRecords; ++row) {
        plan.rows.push_back({"NAME" + std::to_string(row), "TOWN", "", "", "nothing"});
    }
    plan.indexes.clear();
    // The build of the world's memo file and indexes, which stay.
    plan.buildStamp = w.f.fake.files.files["PEOPLE.DBF"].substr(dbf::kBuildStamp, kBuildStampSize);
    std::string error;
    std::vector<DatabaseFile> made;
    ASSERT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
    for (DatabaseFile& file : made) w.f.fake.files.files[file.path] = std::move(file.bytes);
}

uint64_t word(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

TEST(KeywordWalkStop, EachStopEndsAWalkInTheMiddle) {
    const struct {
        const char* name;
        std::function<void(BrowserWorld&)> stop;
        const char* shown;  // on the wire once the visit ended
    } cases[] = {
        {"stop request", [](BrowserWorld& w) { w.f.fake.console.stop = true; }, ""},
        {"interrupt", [](BrowserWorld& w) { w.f.fake.console.interrupt = true; }, "Returning to"},
        {"carrier lost", [](BrowserWorld& w) { w.f.fake.line.carrier = false; }, ""},
        {"time limit", [](BrowserWorld& w) { w.f.fake.clock.advance(61 * 60); },
         "TIME LIMIT EXCEEDED! +"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserWorld w;
        writeLargeTable(w);
        const std::string& table = w.f.fake.files.files["PEOPLE.DBF"];
        const uint64_t header = word(table, 8);
        const uint64_t recordLength = word(table, 10);
        const uint64_t stopOffset = header + kStopAt * recordLength;
        bool stopped = false;
        uint64_t furthest = 0;
        w.f.fake.files.onReadAt = [&](const std::string& name, uint64_t offset) {
            if (upperCase(name).find("PEOPLE.DBF") == std::string::npos) return;
            furthest = std::max(furthest, offset);
            if (!stopped && offset >= stopOffset) {
                stopped = true;
                c.stop(w);
            }
        };
        w.script({{nullptr, ""}, {nullptr, "3"}, {nullptr, "absent"}, {nullptr, ""}});
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
        EXPECT_TRUE(stopped);
        EXPECT_LT(furthest, header + kMustEndBefore * recordLength)
            << "the walk read on to record " << (furthest - header) / recordLength;
        const std::string& wire = w.f.sent();
        EXPECT_EQ(wire.find("(End of database encountered)"), std::string::npos);
        EXPECT_NE(wire.find(c.shown), std::string::npos);
    }
}

}  // namespace
}  // namespace tarnwell::browser_test
