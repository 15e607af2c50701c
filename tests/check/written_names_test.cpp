// tarnwell-check names the files of the definition file as the sysop wrote
// them, and says when a file is not found because a folder on its way
// cannot be listed (the door then cannot match its upper-cased name).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check/configuration_check.h"
#include "files/posix_file_system.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Each test gets its own copy of the built demo under /tmp, changed so that the definition names
// its table in lower case inside a subfolder. A lookup for DATA/ELEMENTS.DBF then matches only by
// listing folders and comparing names without regard to case.
class WrittenNames : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarnwell-names-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        fs::copy(fs::path(TARNWELL_BINARY_DIR) / "demo", directory_, fs::copy_options::recursive);
        fs::create_directory(directory_ / "data");
        fs::rename(directory_ / "ELEMENTS.DBF", directory_ / "data/elements.dbf");
        fs::rename(directory_ / "ELEMENTS.DBT", directory_ / "data/elements.dbt");
        std::string definition = read(directory_ / "ELEMENTS.DEF");
        definition.replace(0, definition.find('\n'), "  data/elements.dbf");
        // The temporary stream closes at the end of this statement, so the new definition is on
        // disk before a test reads it.
        std::ofstream(directory_ / "ELEMENTS.DEF", std::ios::binary) << definition;
    }
    void TearDown() override {
        ::chmod((directory_ / "data").c_str(), 0755);
        fs::remove_all(directory_);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path directory_;
};

TEST_F(WrittenNames, AFileNotThereIsNamedAsWritten) {
    // The data folder stays listable, so the plain "is not there" message is expected.
    fs::remove(directory_ / "data/elements.dbf");
    PosixFileSystem files(directory_.string());
    const std::string report = formatReport(checkConfiguration(files, CheckOptions{}));
    EXPECT_NE(report.find("ELEMENTS.DEF:1: The table data/elements.dbf is not there;"),
              std::string::npos)
        << report;
}

// Root lists every folder: the check runs as an unprivileged user.
TEST_F(WrittenNames, AFolderThatCannotBeListedIsNamed) {
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run the check as another user";
    }
    // mkdtemp creates the folder with mode 0700, which would keep user 65534 out of the whole
    // copy.
    ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
    // Mode 0711 lets other users open a file whose exact name they know, but not list the names.
    ASSERT_EQ(::chmod((directory_ / "data").c_str(), 0711), 0);
    // The check runs as a separate process because the change of user must not affect the test
    // itself. The shell does the cd before setpriv drops root, and 2>&1 brings error output into
    // the pipe too.
    const std::string command = "cd '" + directory_.string() +
                                "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                std::string(TARNWELL_BINARY_DIR) + "/tarnwell-check' 2>&1";
    std::string output;
    // If popen fails, output stays empty and the first expectation below fails.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        ::pclose(pipe);
    }
    EXPECT_NE(output.find("ELEMENTS.DEF:1: The table data/elements.dbf cannot be found: the "
                          "folder data cannot be listed (its permissions let a program in but "
                          "not read its names, as mode 711 does), so the door cannot look for "
                          "DATA/ELEMENTS.DBF in another case; data/elements.dbf is there, but "
                          "the door looks for DATA/ELEMENTS.DBF"),
              std::string::npos)
        << output;
    // The table does exist here, so the missing-file wording must not appear anywhere in the
    // output.
    EXPECT_EQ(output.find("is not there"), std::string::npos) << output;
}

}  // namespace
}  // namespace tarnwell
