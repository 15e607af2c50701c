// The names a checking tool asks for: field names of a table and the key
// expression of an index, as stored.
#include <gtest/gtest.h>

#include <string>

#include "dbase/dbase_library.h"
#include "dbase/dbase_status.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"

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

    DbaseLibrary library;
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

}  // namespace
}  // namespace tarnwell
