// A build in its output folder: the lock that keeps a second build out, the
// leftovers of a killed build, the order and the signals of the renames into
// place, and what a build stopped between two renames leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dbase/build_stamp.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "files/posix_file_system.h"
#include "files/temporary_file.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

DatabaseSpec peoplePlan(const TempFolder& folder, const std::string& stamp) {
    DatabaseSpec plan;
    plan.tablePath = folder.file("PEOPLE.DBF");
    plan.fields = {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 0, 0}};
    plan.indexes = {{"NAME", ""}};
    plan.buildStamp = stamp;
    plan.syncFiles = false;
    for (int k = 0; k < 50; ++k) plan.rows.push_back({"N" + std::to_string(k), "memo"});
    return plan;
}

bool build(const DatabaseSpec& plan, std::string& error, std::vector<std::string>* notes = nullptr) {
    DatabaseBuilder builder;
    if (!builder.begin(plan, error)) return false;
    if (notes != nullptr) *notes = builder.notes();
    std::string problem;
    for (const auto& row : plan.rows) {
        if (!builder.addRow(row, problem)) {
            error = problem;
            return false;
        }
    }
    return builder.finish(error);
}

// The stamps of the table, memo file and index, in that order.
std::vector<std::string> stamps(const TempFolder& folder) {
    PosixFileSystem files;
    return {readBuildStamp(files, folder.file("PEOPLE.DBF"), DatabaseFileKind::Table),
            readBuildStamp(files, folder.file("PEOPLE.DBT"), DatabaseFileKind::Memo),
            readBuildStamp(files, folder.file("NAME.NDX"), DatabaseFileKind::Index)};
}

const std::vector<std::string> kFinalNames{"NAME.NDX", "PEOPLE.DBF", "PEOPLE.DBT"};

// The names in the folder, sorted.
std::vector<std::string> namesIn(const TempFolder& folder) {
    std::vector<std::string> names = folder.files();
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `step` in a child process; its wait status.
int inChild(const std::function<void()>& step) {
    const pid_t child = ::fork();
    if (child == 0) {
        step();
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(BuildFolder, EachBuildGetsAStampOfItsOwn) {
    // The door tells a mixed set by its stamps: two builds of the same rows
    // must not share one.
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(build(peoplePlan(folder, ""), error)) << error;
    const std::vector<std::string> first = stamps(folder);
    ASSERT_TRUE(build(peoplePlan(folder, ""), error)) << error;
    const std::vector<std::string> second = stamps(folder);
    ASSERT_EQ(first[0].size(), 8u);
    EXPECT_EQ(first, std::vector<std::string>(3, first[0]));
    EXPECT_EQ(second, std::vector<std::string>(3, second[0]));
    EXPECT_NE(first[0], second[0]);
}

TEST(BuildFolder, TheTableIsRenamedLast) {
    // The door takes a table whose stamp differs from its memo file's and
    // indexes' for a build being renamed: the table, which every visit opens
    // first, must come last.
    for (const bool streaming : {true, false}) {
        SCOPED_TRACE(streaming ? "DatabaseBuilder" : "writeDatabase");
        TempFolder folder;
        DatabaseSpec plan = peoplePlan(folder, "NEWBUILD");
        std::vector<std::string> renamed;
        plan.atStep = [&](DatabaseSpec::Step step, const std::string& path) {
            if (step == DatabaseSpec::Step::Renamed) renamed.push_back(path);
        };
        std::string error;
        ASSERT_TRUE(streaming ? build(plan, error) : writeDatabase(plan, error)) << error;
        ASSERT_EQ(renamed.size(), 3u);
        EXPECT_EQ(renamed.back(), folder.file("PEOPLE.DBF"));
    }
}

TEST(BuildFolder, EachFileIsSyncedBeforeTheRenamesAndEachFolderAfterThem) {
    // A file renamed into place before its bytes are durable can be an
    // empty or partial file under the final name after a crash; a folder
    // not synced after the renames can lose them.
    for (const bool streaming : {true, false}) {
        SCOPED_TRACE(streaming ? "DatabaseBuilder" : "writeDatabase");
        TempFolder folder, indexFolder;
        DatabaseSpec plan = peoplePlan(folder, "NEWBUILD");
        plan.indexes = {{"NAME", indexFolder.file("NAME.NDX")}};
        plan.syncFiles = true;
        std::vector<std::pair<DatabaseSpec::Step, std::string>> steps;
        plan.atStep = [&](DatabaseSpec::Step step, const std::string& path) {
            if (step == DatabaseSpec::Step::IndexSorted) return;
            std::string name = path;
            if (name.size() > 1 && name.back() == '/') name.pop_back();
            steps.emplace_back(step, name);
        };
        std::string error;
        ASSERT_TRUE(streaming ? build(plan, error) : writeDatabase(plan, error)) << error;
        using Step = DatabaseSpec::Step;
        const std::vector<std::string> files{folder.file("PEOPLE.DBF"), folder.file("PEOPLE.DBT"),
                                             indexFolder.file("NAME.NDX")};
        std::vector<std::pair<Step, std::string>> synced(steps.begin(), steps.begin() + 3);
        std::vector<std::pair<Step, std::string>> expected;
        for (const std::string& file : files) expected.emplace_back(Step::FileSynced, file);
        std::sort(synced.begin(), synced.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(synced, expected) << "each file once, before any rename";
        ASSERT_EQ(steps.size(), 8u);
        for (size_t k = 3; k < 6; ++k) EXPECT_EQ(steps[k].first, Step::Renamed) << k;
        std::vector<std::pair<Step, std::string>> folders(steps.begin() + 6, steps.end());
        std::vector<std::pair<Step, std::string>> bothFolders{
            {Step::FolderSynced, folder.path()}, {Step::FolderSynced, indexFolder.path()}};
        std::sort(folders.begin(), folders.end());
        std::sort(bothFolders.begin(), bothFolders.end());
        EXPECT_EQ(folders, bothFolders) << "each folder once, after the last rename";
    }
}

TEST(BuildFolder, ABuildStoppedBetweenTwoRenamesLeavesAMixedSetAndNoTemporaryName) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(build(peoplePlan(folder, "OLDBUILD"), error)) << error;
    DatabaseSpec next = peoplePlan(folder, "NEWBUILD");
    next.atStep = [](DatabaseSpec::Step step, const std::string&) {
        if (step == DatabaseSpec::Step::Renamed) _exit(0);  // killed after the first rename
    };
    const int status = inChild([&] {
        std::string failed;
        build(next, failed);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(namesIn(folder), kFinalNames);
    EXPECT_EQ(stamps(folder), (std::vector<std::string>{"OLDBUILD", "OLDBUILD", "NEWBUILD"}));
    // The next build puts a whole set in place.
    next.atStep = nullptr;
    std::vector<std::string> notes;
    ASSERT_TRUE(build(next, error, &notes)) << error;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(stamps(folder), (std::vector<std::string>{"NEWBUILD", "NEWBUILD", "NEWBUILD"}));
}

TEST(BuildFolder, StopSignalsLeaveNoTemporaryName) {
    // SIGINT or SIGTERM while rows are added ends the build with the old set
    // untouched; one that comes while the files are renamed waits until all
    // are in place. Either way no temporary name stays.
    struct Case {
        const char* name;
        int signal;
        bool duringRenames;
        const char* stamp;  // of every file afterwards
    };
    const Case cases[] = {{"SIGINT while rows are added", SIGINT, false, "OLDBUILD"},
                          {"SIGTERM while rows are added", SIGTERM, false, "OLDBUILD"},
                          {"SIGTERM between two renames", SIGTERM, true, "NEWBUILD"},
                          {"SIGINT between two renames", SIGINT, true, "NEWBUILD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string error;
        ASSERT_TRUE(build(peoplePlan(folder, "OLDBUILD"), error)) << error;
        DatabaseSpec next = peoplePlan(folder, "NEWBUILD");
        if (c.duringRenames) {
            next.atStep = [&](DatabaseSpec::Step step, const std::string&) {
                if (step == DatabaseSpec::Step::Renamed) ::raise(c.signal);
            };
        }
        const int status = inChild([&] {
            removeTemporaryNamesOnSignals();
            DatabaseBuilder builder;
            std::string failed, problem;
            if (!builder.begin(next, failed)) _exit(3);
            for (size_t k = 0; k < next.rows.size(); ++k) {
                if (k == 20 && !c.duringRenames) ::raise(c.signal);
                builder.addRow(next.rows[k], problem);
            }
            builder.finish(failed);
            _exit(4);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(namesIn(folder), kFinalNames);
        EXPECT_EQ(stamps(folder), (std::vector<std::string>(3, c.stamp)));
    }
}

TEST(BuildFolder, LeftoversOfAKilledBuildAreRemovedAndNamed) {
    // What a build killed between naming a file and renaming it leaves.
    TempFolder folder;
    folder.write("PEOPLE.DBF.tmp4194000-0", "half a table");
    folder.write("name.ndx.tmp77-2", "half an index");
    folder.write("NOTES.TXT.tmp77-2", "not ours");
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(build(peoplePlan(folder, "NEWBUILD"), error, &notes)) << error;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"NAME.NDX", "NOTES.TXT.tmp77-2",
                                                         "PEOPLE.DBF", "PEOPLE.DBT"}));
    ASSERT_EQ(notes.size(), 2u);
    for (const std::string& note : notes) {
        EXPECT_NE(note.find("left by a build that was stopped"), std::string::npos) << note;
    }
}

TEST(BuildFolder, ASecondBuildIsKeptOutWhileTheFirstRuns) {
    TempFolder folder;
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        DatabaseBuilder builder;
        std::string error;
        if (!builder.begin(peoplePlan(folder, "FIRSTRUN"), error)) _exit(1);
        folder.write("PEOPLE.DBF.tmp99-0", "the first build's own");
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) _exit(2);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::string error;
    EXPECT_FALSE(build(peoplePlan(folder, "SECONDRN"), error));
    EXPECT_NE(error.find("another build is writing there"), std::string::npos) << error;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"PEOPLE.DBF.tmp99-0"});
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Once the first has ended, what it left is a leftover.
    ASSERT_TRUE(build(peoplePlan(folder, "SECONDRN"), error)) << error;
    EXPECT_EQ(namesIn(folder), kFinalNames);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(BuildFolder, AFailedRenameLeavesNoTemporaryName) {
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("PEOPLE.DBF").c_str(), 0755), 0);  // the table cannot go there
    std::string error;
    EXPECT_FALSE(build(peoplePlan(folder, "NEWBUILD"), error));
    EXPECT_NE(error.find("PEOPLE.DBF"), std::string::npos) << error;
    for (const std::string& name : folder.files()) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(BuildFolder, FilesAreSyncedUnlessATestSaysOtherwise) {
    EXPECT_TRUE(DatabaseSpec{}.syncFiles);
}

}  // namespace
}  // namespace tarnwell
