#include "startup/caller_name.h"

#include <gtest/gtest.h>

#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

TEST(SplitName, FirstWordAndTheRestUpToADoubleBlank) {
    const struct {
        std::string userName;
        const char* firstName;
        const char* lastName;
    } cases[] = {
        {"JOHN SMITH", "JOHN", "SMITH"},
        {"JOHN Q PUBLIC", "JOHN", "Q PUBLIC"},
        {padded("JOHN SMITH", 27), "JOHN", "SMITH"},  // a fixed-width field
        {"JOHN SMITH   ", "JOHN", "SMITH"},           // the blanks the text readers append
        {"JOHN   SMITH", "JOHN", ""},                 // the double blank right after the first
        {"MARY ANN  SMITH", "MARY", "ANN"},
        {"SYSOP   ", "SYSOP", ""},
        {"ALIAS", "ALIAS", ""},  // one word: the whole name is the first name
        {"", "", ""},
        {" JOHN", "", "JOHN"},
        {"JOHN ", "JOHN", ""},
        {"O'BRIEN-SMYTHE, JR", "O'BRIEN-SMYTHE,", "JR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.userName + "]");
        FakePlatform fake;
        Door door(fake.platform);
        door.session.caller.userName = c.userName;
        door.session.caller.lastName = "stale";
        splitName(door);
        EXPECT_EQ(door.session.caller.firstName, c.firstName);
        EXPECT_EQ(door.session.caller.lastName, c.lastName);
        EXPECT_EQ(door.session.caller.userName, c.userName);
    }
}

TEST(CapitaliseName, CapitalAtEachWordStartLowerCaseInside) {
    const struct {
        std::string name;
        std::string capitalised;
    } cases[] = {
        {"o'brien", "O'Brien"},
        {"O'BRIEN", "O'Brien"},
        {"MCDONALD", "Mcdonald"},  // no separator: only the first capital stays
        {"mcDonald", "Mcdonald"},
        {"SMITH-JONES", "Smith-Jones"},
        {"smith-jones", "Smith-Jones"},
        {"mary ann", "Mary Ann"},
        {"VAN DER BERG", "Van Der Berg"},
        {"a`B", "A`b"},  // the grave accent (96) does not end a word
        {"x{Y", "X{y"},  // nor does the left brace (123)
        {"x|y", "X|Y"},  // 124 does
        {"x[y", "X[Y"},
        {"x_y", "X_Y"},
        {"x@y", "X@Y"},
        {"3com", "3Com"},
        {"\x8eRIK", "\x8eRik"},  // code page 437 bytes stay, and end a word
        {"j\x84rg", "J\x84Rg"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        capitaliseName(name);
        EXPECT_EQ(name, c.capitalised);
    }
}

}  // namespace
}  // namespace tarnwell::testing
