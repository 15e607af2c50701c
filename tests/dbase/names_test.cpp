// File names as the library hands them to the file system, and the names a
// checking tool asks for: field names of a table and the key expression of
// an index, as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_status.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "dbase/key_expression.h"
#include "files/posix_file_system.h"
#include "support/fake_platform.h"

namespace tarnwell {
namespace {

TEST(DbaseNames, FieldNamesAndKeyExpressionAsStored) {
    dbase_test::TempFolder folder;
    DatabaseSpec plan;
    plan.tablePath = folder.file("PEOPLE.DBF");
    plan.fields = {{"NAME", 'C', 10, 0}, {"BORN", 'D', 0, 0}};
    plan.rows = {{"Ada", "1815-12-10"}};
    plan.indexes = {{"BORN", folder.file("BORN.NDX")}};
    std::string error;
    ASSERT_TRUE(writeDatabase(plan, error)) << error;

    PosixFileSystem files;
    DbaseLibrary library{files};
    int table = 0;
    ASSERT_EQ(library.OpenTable(plan.tablePath, table), 0);
    const struct {
        int field;
        int status;
        std::string name;
    } fields[] = {{1, 0, "NAME"},
                  {2, 0, "BORN"},
                  {0, dbase_status::kNoSuchField, "kept"},
                  {3, dbase_status::kNoSuchField, "kept"}};
    for (const auto& c : fields) {
        SCOPED_TRACE(c.field);
        std::string name = "kept";
        EXPECT_EQ(library.FieldName(table, c.field, name), c.status);
        EXPECT_EQ(name, c.name);
    }

    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("BORN.NDX"), index, keyLength), 0);
    std::string expression;
    EXPECT_EQ(library.IndexExpression(index, expression), 0);
    EXPECT_EQ(expression, "BORN");

    // Handles of the other kind, or none, are invalid and change nothing.
    std::string untouched = "kept";
    EXPECT_EQ(library.IndexExpression(table, untouched), dbase_status::kInvalidHandle);
    EXPECT_EQ(library.FieldName(index, 1, untouched), dbase_status::kInvalidHandle);
    EXPECT_EQ(library.IndexExpression(0, untouched), dbase_status::kInvalidHandle);
    EXPECT_EQ(untouched, "kept");
}

// A key expression names a field as stored, or upper-cased by UPPER( );
// anything else is computed and kept whole.
TEST(DbaseNames, KeyExpressionsOfAFieldAsStoredOrUpperCased) {
    const struct {
        const char* expression;
        const char* field;
        bool upperCased;
    } cases[] = {
        {"NAME", "NAME", false},
        {" name ", "NAME", false},
        {"UPPER(NAME)", "NAME", true},
        {"upper( name )", "NAME", true},
        {" UPPER (CITY_2) ", "CITY_2", true},
        {"UPPER(NAME)+CITY", "UPPER(NAME)+CITY", false},
        {"UPPER(TRIM(NAME))", "UPPER(TRIM(NAME))", false},
        {"UPPER(NAME+CITY)", "UPPER(NAME+CITY)", false},
        {"UPPER()", "UPPER()", false},
        {"UPPER(2NAME)", "UPPER(2NAME)", false},
        {"UPPER NAME", "UPPER NAME", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const KeyExpression key = readKeyExpression(c.expression);
        EXPECT_EQ(key.field, c.field);
        EXPECT_EQ(key.upperCased, c.upperCased);
    }
    EXPECT_EQ(upperCasedKeyExpression("name"), "UPPER(NAME)");
}

// The dBASE name rules are the library's; finding the file is the file
// system's. Each open asks for exactly one name.
TEST(DbaseNames, OpensTheNameTheRulesMake) {
    tarnwell::testing::MemoryFileSystem files;
    DatabaseSpec plan;
    plan.tablePath = "NOTES.DBF";
    plan.fields = {{"NAME", 'C', 10, 0}, {"TEXT", 'M', 0, 0}};
    plan.rows = {{"Ada", "A note."}};
    plan.indexes = {{"NAME", "DATA\\NAME.NDX"}};
    std::vector<DatabaseFile> made;
    std::string error;
    ASSERT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
    for (const DatabaseFile& file : made) files.files[file.path] = file.bytes;

    enum Kind { Table, Index, Memo };
    const struct {
        Kind kind;
        const char* name;
        const char* asked;
        int status;
    } cases[] = {
        {Table, "no tes", "NOTES.DBF", 0},  // blanks dropped, upper-cased, .DBF added
        {Table, "notes.dbf", "NOTES.DBF", 0},
        {Table, "NOTES.", "NOTES.", dos_error::kFileNotFound},  // a "." stops the extension
        {Memo, "Notes", "NOTES.DBT", 0},
        {Index, "data\\name", "DATA\\NAME.NDX", 0},  // the separator is left as written
        // Only a "." in the last part of the name stops the extension.
        {Index, "data.x\\name", "DATA.X\\NAME.NDX", dos_error::kFileNotFound},
        {Table, "MISSING", "MISSING.DBF", dos_error::kFileNotFound},
    };
    DbaseLibrary library(files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.reads.clear();
        int handle = -1, keyLength = 0;
        const int status = c.kind == Table   ? library.OpenTable(c.name, handle)
                           : c.kind == Index ? library.OpenIndex(c.name, handle, keyLength)
                                             : library.OpenMemo(c.name, handle);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(files.reads, std::vector<std::string>{c.asked});
        EXPECT_EQ(handle != 0, status == 0);
    }
}

}  // namespace
}  // namespace tarnwell
