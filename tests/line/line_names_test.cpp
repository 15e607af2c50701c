// What a port setting names: standard input and output, or a COM port.
#include "line/line_names.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

// The name ends at the colon and must match whole once blanks and case are ignored, so a longer
// word or an added "/F" is no match.
TEST(LineNames, NamesStandardIoInAnyCase) {
    EXPECT_TRUE(namesStandardIo("STDIO"));
    EXPECT_TRUE(namesStandardIo(" stdio "));
    EXPECT_TRUE(namesStandardIo("Stdio: 38400,N,8,1"));
    EXPECT_FALSE(namesStandardIo("COM1"));
    EXPECT_FALSE(namesStandardIo("STDIOX"));
    EXPECT_FALSE(namesStandardIo("STDIO/F"));
    EXPECT_FALSE(namesStandardIo(""));
}

// Zero means no COM port; COM99 still counts, while COM0 and COM100 give 0.
TEST(LineNames, TheComPortOfAPortName) {
    const struct {
        const char* name;
        int port;
    } cases[] = {
        {"COM1", 1},   {" com12 ", 12}, {"COM99: 2400,N,8,1", 99},
        {"COM0", 0},   {"COM100", 0},   {"COM", 0},
        {"COM1/F", 0}, {"STDIO", 0},    {"COMX", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialPortOf(c.name), c.port);
    }
    // The name is cut at the colon, then trimmed and put in capitals.
    EXPECT_EQ(lineNameOf(" com1 : 2400"), "COM1");
    EXPECT_EQ(lineNameOf("   "), "");
}

}  // namespace
}  // namespace tarnwell
