/*
 * Checks three routes to the same LineSettings value of speed, parity letter, data bits and stop
 * bits: a device text, a one-byte FOSSIL code and the FOSSIL driver's extended line request. Each
 * table row compares the whole value, so one wrong field fails it. Bad device texts must end in a
 * RunTimeError instead of a result.
 */
#include "line/line_settings.h"

#include <gtest/gtest.h>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

// Blanks and letter case don't matter, and an empty field keeps its default: "COM1: ,,7" changes
// only the data bits and stays at 2400, N and one stop bit. Any positive speed passes, even 2401.
TEST(ComDeviceText, GivesPortAndLineFormat) {
    const struct {
        const char* text;
        int port;
        LineSettings settings;
    } cases[] = {
        {"COM1: 2400,N,8,1,CS,DS,CD", 1, {2400, 'N', 8, 1}},
        {"COM2: 1200,E,7,1,CS,DS,CD", 2, {1200, 'E', 7, 1}},
        {"COM1: 38400,N,8,1,CS,DS,CD", 1, {38400, 'N', 8, 1}},
        {"COM1: 57600,N,8,1,CS,DS,CD", 1, {57600, 'N', 8, 1}},
        {"COM4:115200,N,8,1,CS,DS,CD", 4, {115200, 'N', 8, 1}},
        {"com1:9600,o,8,2", 1, {9600, 'O', 8, 2}},
        {"COM1: 300 , e , 7 , 1 ,CS0,DS0,CD0,RS,BIN", 1, {300, 'E', 7, 1}},
        {"COM3:", 3, {}},
        {"COM1: ,,7", 1, {2400, 'N', 7, 1}},
        // Modem connect rates without a termios constant.
        {"COM1: 14400,N,8,1,CS,DS,CD", 1, {14400, 'N', 8, 1}},
        {"COM1: 28800,N,8,1,CS,DS,CD", 1, {28800, 'N', 8, 1}},
        {"COM1: 33600,N,8,1,CS,DS,CD", 1, {33600, 'N', 8, 1}},
        {"COM1: 31200,N,8,1,CS,DS,CD", 1, {31200, 'N', 8, 1}},
        {"COM1: 26400,N,8,1,CS,DS,CD", 1, {26400, 'N', 8, 1}},
        {"COM1: 21600,E,7,1,CS,DS,CD", 1, {21600, 'E', 7, 1}},
        {"COM2: 16800,N,8,1,CS,DS,CD", 2, {16800, 'N', 8, 1}},
        {"COM1: 12000,N,8,1,CS,DS,CD", 1, {12000, 'N', 8, 1}},
        {"COM1: 7200,N,8,1,CS,DS,CD", 1, {7200, 'N', 8, 1}},
        {"COM1: 2401,N,8,1", 1, {2401, 'N', 8, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ComDeviceText parsed = parseComDeviceText(c.text);
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_EQ(parsed.settings, c.settings);
    }
}

TEST(ComDeviceText, RejectsWhatIsNotADeviceText) {
    for (const char* text :
         {"", "LPT1: 2400", "COM: 2400", "COM0: 2400", "COMX: 2400", "COM1: 0,N,8,1",
          "COM1: 2400,X,8,1", "COM1: 2400,N,9,1", "COM1: 2400,N,8,3", "COM1: 2400,N,8,1,ZZ",
          "COM1: -2400", "COM1: 2400,N,8,1,CSX"}) {
        SCOPED_TRACE(text);
        try {
            parseComDeviceText(text);
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code(), ErrorCode::BadFileName);
        }
    }
}

// From the top, three bits give the speed, two the parity, one the stop bits and two the word
// length. 0xBA is 101 11 0 10: 2400, even, one stop bit, 7 data bits. Parity 00 and 10 both mean
// none, hence 0xA3 and 0xB3 agree.
TEST(FossilLineCode, DecodesSpeedParityStopAndWordLength) {
    const struct {
        uint8_t code;
        LineSettings settings;
    } cases[] = {
        {0x43, {300, 'N', 8, 1}},   {0x63, {600, 'N', 8, 1}},   {0x83, {1200, 'N', 8, 1}},
        {0xA3, {2400, 'N', 8, 1}},  {0xC3, {4800, 'N', 8, 1}},  {0xE3, {9600, 'N', 8, 1}},
        {0x03, {19200, 'N', 8, 1}}, {0x23, {38400, 'N', 8, 1}}, {0xB3, {2400, 'N', 8, 1}},
        {0xBA, {2400, 'E', 7, 1}},  {0xAA, {2400, 'O', 7, 1}},  {0xA7, {2400, 'N', 8, 2}},
        {0xA0, {2400, 'N', 5, 1}},  {0xA1, {2400, 'N', 6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(lineSettingsFromFossilCode(c.code), c.settings);
    }
}

// Word length 0 to 3 stands for 5 to 8 data bits, and stop code 1 for two stop bits. Mark and
// space parity come out as N.
TEST(ExtendedLineControl, GivesTheFormatAtTheExactRate) {
    const struct {
        FossilDriver::ExtendedLine line;
        LineSettings settings;
    } cases[] = {
        {{false, 0, 0, 3, 57600}, {57600, 'N', 8, 1}},
        {{false, 2, 0, 2, 14400}, {14400, 'E', 7, 1}},
        {{false, 1, 1, 0, 115200}, {115200, 'O', 5, 2}},
        {{true, 0, 0, 1, 33600}, {33600, 'N', 6, 1}},
        {{false, 3, 0, 3, 28800}, {28800, 'N', 8, 1}},  // mark
        {{false, 4, 0, 3, 28800}, {28800, 'N', 8, 1}},  // space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.bitsPerSecond);
        EXPECT_EQ(lineSettingsFromExtendedLine(c.line), c.settings);
    }
}

}  // namespace
}  // namespace tarnwell
