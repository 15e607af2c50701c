// Opening the table, memo file and indexes of one build while tarnwell-makedb
// renames a new build into place: a door that opened some files of each
// build opens them again; files without a build stamp are used as they are;
// a set that stays mixed is never served.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "browser_world.h"
#include "common/basic_text.h"
#include "dbase/format.h"

namespace tarnwell::browser_test {
namespace {

using Files = std::map<std::string, std::string>;

// The files of peopleSpec() with `stamp` (empty: none, as other writers
// leave them), ADAMS renamed to `firstName`.
Files build(const std::string& stamp, const std::string& firstName) {
    DatabaseSpec plan = BrowserWorld::peopleSpec();
    plan.rows[0][0] = firstName;
    plan.buildStamp = stamp.empty() ? std::string(8, 'x') : stamp;
    std::vector<DatabaseFile> made;
    std::string error;
    EXPECT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
    Files files;
    for (DatabaseFile& file : made) {
        if (stamp.empty()) {
            const size_t at = file.path.ends_with(".DBF") ? dbf::kBuildStamp : ndx::kBuildStamp;
            file.bytes.replace(at, kBuildStampSize, kBuildStampSize, '\0');
        }
        files[file.path] = std::move(file.bytes);
    }
    return files;
}

TEST(OneBuild, FilesReplacedWhileTheDoorOpensThem) {
    const std::string oldStamp = "OLDBUILD", newStamp = "NEWBUILD";
    struct Case {
        const char* name;
        Files start;
        Files renamed;      // put in place just after the door opened the table
        const char* shown;  // the first name the door finds
        long extraTicks;    // of pauses, beyond those of a visit to files left alone
    };
    const Case cases[] = {
        {"nothing changes", build(oldStamp, "ADAMS"), {}, "ADAMS", 0},
        {"a new build: opened again, all new", build(oldStamp, "ADAMS"), build(newStamp, "AARON"),
         "AARON", 2},
        {"no stamps, nothing renamed: taken as they are", build("", "ADAMS"), {}, "ADAMS", 0},
        // The table's name leads to another file once the rest is open.
        {"no stamps, renamed over: opened again", build("", "ADAMS"), build("", "AARON"), "AARON",
         2},
    };
    double undisturbedPause = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserWorld w;
        for (const auto& [name, bytes] : c.start) w.f.fake.files.files[name] = bytes;
        bool renamed = false;
        w.f.fake.files.onReadAt = [&](const std::string& name, uint64_t offset) {
            // The header read of the table's open (a stamp is read at 20).
            if (renamed || offset != 0 || upperCase(name) != "PEOPLE.DBF") return;
            renamed = true;
            for (const auto& [file, bytes] : c.renamed) w.f.fake.files.files[file] = bytes;
        };
        double pausedAtTitle = 0;
        std::string shown;
        w.script({{[&](VtermScreen&) { pausedAtTitle = w.f.fake.clock.pausedSeconds; }, ""},
                  {nullptr, "1"},
                  {nullptr, "A"},
                  {[&](VtermScreen& s) { shown = s.row(3); }, "Q"}});
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        if (undisturbedPause < 0) undisturbedPause = pausedAtTitle;
        EXPECT_NEAR(pausedAtTitle - undisturbedPause, c.extraTicks / 18.2, 1e-9);
    }
}

// Each file of the database is opened once when nothing changes: its stamp
// is read from the file open, and its name is only compared with it.
TEST(OneBuild, EachFileIsOpenedOnce) {
    BrowserWorld w;
    w.script({{nullptr, "Q"}});
    w.f.fake.files.reads.clear();
    w.visit();
    std::map<std::string, int> opens;
    for (const std::string& name : w.f.fake.files.reads) ++opens[upperCase(name)];
    for (const char* name : {"PEOPLE.DBF", "PEOPLE.DBT", "NAME.NDX", "CITY.NDX"}) {
        EXPECT_EQ(opens[name], 1) << name;
    }
}

// A set that is still mixed after the tries (a build stopped between two
// renames, a file left from another build): the caller gets the text for a
// database that cannot be opened and no record; the sysop's report names
// every file with its build. Whichever file is of the other build: an
// index, or the memo file (a record shown with another build's memo text
// is a wrong answer too).
TEST(OneBuild, ASetThatStaysMixedIsNeverServed) {
    for (const char* other : {"CITY.NDX", "PEOPLE.DBT"}) {
        SCOPED_TRACE(other);
        BrowserWorld w;
        for (const auto& [name, bytes] : build("OLDBUILD", "ADAMS")) {
            w.f.fake.files.files[name] = bytes;
        }
        w.f.fake.files.files[other] = build("NEWBUILD", "AARON")[other];
        ASSERT_TRUE(w.visit());
        const std::string& sent = w.f.sent();
        EXPECT_NE(sent.find("An error has occured in the opening of the database."),
                  std::string::npos);
        EXPECT_NE(sent.find("Please notify the SYSOP."), std::string::npos);
        EXPECT_EQ(sent.find("ADAMS"), std::string::npos);
        EXPECT_EQ(sent.find("<Press enter to continue>"), std::string::npos);
        EXPECT_EQ(w.f.door.trap.report, "An error has occured in the opening of the database.");
        const std::string& report = w.f.door.trap.cause;
        EXPECT_NE(report.find("different builds"), std::string::npos) << report;
        EXPECT_NE(report.find(std::string(other) + " build 4e45574255494c44"), std::string::npos)
            << report;
        EXPECT_NE(report.find("PEOPLE.DBF build 4f4c444255494c44"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace tarnwell::browser_test
