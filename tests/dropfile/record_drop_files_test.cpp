// PCBOARD.SYS, the RBBS node file and the Opus user record as their readers
// take them; how start-up reads them (the scope, the carrier of the door's
// line) is in tests/startup/drop_file_test.cpp.
#include "dropfile/record_drop_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/basic_text.h"
#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

// The two layouts put the same facts at different byte offsets, counted from 0, and
// context.pcboard14 chooses between them. Both helpers start from a record full of blanks, so a
// field read at the wrong offset usually comes back blank.
class PcBoardTest : public ::testing::Test {
protected:
    // The older layout: display, speed, name, graphics.
    static std::string olderRecord(const std::string& speed, const std::string& graphics,
                                   size_t size = 128) {
        // The speed has 4 bytes at 10, the name 27 at 14 and the graphics number 2 at 56, so the
        // last field ends at 58.
        return recordBytes(size, ' ', {{0, "-1"}, {10, speed}, {14, "JOHN SMITH"}, {56, graphics}});
    }
    // The newer layout: display, graphics letter, speed, name.
    static std::string newerRecord(const std::string& letter, const std::string& speed,
                                   size_t size = 128) {
        // The speed has 5 bytes here, and the name has 25 at 84, so it is the name that ends last,
        // at 109.
        return recordBytes(size, ' ', {{0, " 0"}, {11, letter}, {18, speed}, {84, "MARY JONES"}});
    }

    DropFileContext context;
    Caller caller;
    DropFileLine line;
};

TEST_F(PcBoardTest, ReadsTheOlderLayout) {
    // Graphics is a number here: -1 and 1 both give mode 2, while 0 and blanks give 0.
    const struct {
        const char* speed;
        const char* graphics;
        int graphicsMode;
    } cases[] = {
        {"2400", "-1", 2},
        {"9600", " 0", 0},
        {"LOCL", " 1", 2},
        {"1200", "  ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // This file kind holds no security level. The marker shows that the reader leaves the
        // field as it was instead of clearing it.
        caller.securityLevel = "untouched";
        readPcBoardFile(olderRecord(c.speed, c.graphics), context, caller, line);
        EXPECT_EQ(caller.connectSpeed, c.speed);  // as it stands: letters give 0 later
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
        EXPECT_EQ(caller.localDisplay, -1);
        // The name keeps the blanks that fill its field, up to the full width of 27.
        EXPECT_EQ(caller.userName, padded("JOHN SMITH", 27));
        EXPECT_TRUE(line.eightBitLine);
        EXPECT_EQ(caller.securityLevel, "untouched");
    }
}

TEST_F(PcBoardTest, ReadsTheNewerLayoutWithP14) {
    // Only a capital Y gives mode 2. Anything else gives 1, where the older layout gives 0 for a
    // caller without graphics.
    const struct {
        const char* letter;
        const char* speed;
        int graphicsMode;
    } cases[] = {
        {"Y", "14400", 2},
        {"N", "38400", 1},
        {"y", " 2400", 1},
        {" ", "LOCAL", 1},
    };
    // Must be set before the read, or the record would be taken apart at the older offsets.
    context.pcboard14 = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        readPcBoardFile(newerRecord(c.letter, c.speed), context, caller, line);
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
        EXPECT_EQ(caller.connectSpeed, c.speed);
        EXPECT_EQ(caller.localDisplay, 0);
        EXPECT_EQ(caller.userName, padded("MARY JONES", 25));
        EXPECT_TRUE(line.eightBitLine);
    }
}

TEST_F(PcBoardTest, AFileEndingBeforeTheLastFieldIsInputPastEnd) {
    const struct {
        bool pcboard14;
        size_t size;  // the last field ends at 58 (older) or 109 (newer)
        bool fails;
    } cases[] = {
        {false, 57, true},  {false, 58, false}, {true, 108, true},
        {true, 109, false}, {false, 0, true},   {true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.pcboard14 ? " newer" : " older"));
        context.pcboard14 = c.pcboard14;
        // The full record is built first and cut afterwards, so the bytes before the cut are the
        // same at every size.
        const std::string record =
            c.pcboard14 ? newerRecord("Y", "14400") : olderRecord("2400", " 1");
        const auto code =
            thrownCode([&] { readPcBoardFile(record.substr(0, c.size), context, caller, line); });
        // thrownCode gives an empty optional when nothing was thrown, so one comparison covers
        // both outcomes.
        EXPECT_EQ(code, c.fails ? std::optional(ErrorCode::InputPastEndOfFile) : std::nullopt);
    }
}

// The newer layout takes the display value at 0 before the name at 84, which
// a file of 100 bytes does not hold: the fields read before stay set.
TEST_F(PcBoardTest, FieldsReadBeforeAnErrorStaySet) {
    context.pcboard14 = true;
    const std::string file = recordBytes(100, ' ', {{0, "-1"}, {11, "Y"}, {18, "14400"}});
    EXPECT_EQ(thrownCode([&] { readPcBoardFile(file, context, caller, line); }),
              ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(caller.localDisplay, -1);
    EXPECT_EQ(caller.connectSpeed, "14400");
    EXPECT_EQ(caller.graphicsMode, 2);
    // Bytes 84 to 99 of the name are in the file, but a field cut short is not stored in part.
    EXPECT_EQ(caller.userName, "");
}

class RbbsTest : public ::testing::Test {
protected:
    // Node file records 1 .. count; record r names "CALLER r" and runs at
    // r * 300 bits per second.
    static std::string nodeFile(int count) {
        // Record r starts at byte (r - 1) * 128. Name and speed are derived from r, so reading a
        // neighbouring record shows up at once: record 4 starts at 384 and has its speed, 1200, at
        // 443.
        std::string file;
        for (int r = 1; r <= count; ++r) {
            file += recordBytes(128, ' ',
                                {{0, "CALLER " + std::to_string(r)},
                                 {41, "-1"},
                                 {52, " 2"},
                                 {57, "-1"},
                                 {59, std::to_string(r * 300)}});
        }
        return file;
    }

    DropFileContext context;
    Caller caller;
    DropFileLine line;
};

TEST_F(RbbsTest, ReadsTheRecordOfTheNode) {
    // The speed is the 4-byte field as it stands, so 600 keeps the blank behind it.
    const struct {
        int rbbsRecord;
        const char* userName;
        const char* connectSpeed;
    } cases[] = {{2, "CALLER 2", "600 "}, {4, "CALLER 4", "1200"}, {5, "CALLER 5", "1500"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rbbsRecord);
        context.rbbsRecord = c.rbbsRecord;
        // As with PCBOARD.SYS, the node file has no security level, and the marker must survive
        // the read.
        caller.securityLevel = "untouched";
        readRbbsNodeRecord(nodeFile(5), context, caller, line);
        EXPECT_EQ(caller.userName, padded(c.userName, 31));
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
        EXPECT_TRUE(line.eightBitLine);
        EXPECT_EQ(caller.graphicsMode, 2);
        EXPECT_EQ(caller.localDisplay, -1);
        EXPECT_EQ(caller.securityLevel, "untouched");
    }
}

TEST_F(RbbsTest, LineFormatGraphicsAndDisplayAreNumbers) {
    // Only -1 means an eight-bit line; 1 does not. Text that is no number, such as XX or blanks,
    // counts as 0. Graphics and display are passed on as numbers without being mapped.
    const struct {
        const char* lineFormat;
        const char* graphics;
        const char* display;
        bool eightBitLine;
        int graphicsMode;
        int localDisplay;
    } cases[] = {
        {"-1", " 2", "-1", true, 2, -1},
        {" 0", " 0", " 0", false, 0, 0},
        {" 1", " 1", " 1", false, 1, 1},
        {"XX", "  ", "  ", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineFormat);
        // The caller stands in the second record, behind 128 bytes of x. context.rbbsRecord keeps
        // its default here, which must therefore select record 2.
        const std::string file = std::string(128, 'x') + recordBytes(128, ' ',
                                                                     {{0, "JOHN SMITH"},
                                                                      {41, c.lineFormat},
                                                                      {52, c.graphics},
                                                                      {57, c.display},
                                                                      {59, "9600"}});
        readRbbsNodeRecord(file, context, caller, line);
        EXPECT_EQ(line.eightBitLine, c.eightBitLine);
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
        EXPECT_EQ(caller.localDisplay, c.localDisplay);
    }
}

TEST_F(RbbsTest, ARecordBeyondTheEndIsInputPastEnd) {
    // The record may be incomplete as long as the speed, 4 bytes at 59, is there: 63 bytes suffice
    // and 62 do not. With INT_MAX the byte offset is far beyond a 32-bit int, and the reader must
    // still report the end of the file rather than compute a wrapped position.
    const struct {
        int rbbsRecord;
        size_t size;
        bool fails;
    } cases[] = {
        {4, 3 * 128, true},       {4, 3 * 128 + 62, true},  // the speed ends at 63
        {4, 3 * 128 + 63, false}, {2, 0, true},
        {2, 128, true},           {INT_MAX, 5 * 128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rbbsRecord) + " in " + std::to_string(c.size));
        context.rbbsRecord = c.rbbsRecord;
        caller = Caller{};
        const std::string file = nodeFile(5).substr(0, c.size);
        const auto code = thrownCode([&] { readRbbsNodeRecord(file, context, caller, line); });
        if (c.fails) {
            EXPECT_EQ(code, ErrorCode::InputPastEndOfFile);
        } else {
            EXPECT_EQ(code, std::nullopt);
            // Record 4 is the only one that succeeds in the table, so the speed is 4 * 300.
            EXPECT_EQ(caller.connectSpeed, "1200");
        }
    }
}

// The fixture stands in for the line's carrier as well as the file: the test sets carrier, and
// carrierQuestions counts how often the reader asked.
class OpusTest : public ::testing::Test {
protected:
    OpusTest() {
        // The function captures the fixture and looks at carrier when it is called, so a test can
        // change the answer after construction.
        context.carrierPresent = [this] {
            ++carrierQuestions;
            return carrier;
        };
    }

    // Stores the low byte first, whatever the byte order of the machine: 2400 is 0x0960 and
    // becomes the bytes 60 09.
    static std::string word(uint16_t value) {
        return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    }
    // Name at 0, flags byte at 138, privilege word at 140, speed word at 164, and zeros elsewhere.
    // A negative privilege is stored in two's complement, so -2 becomes the bytes FE FF.
    static std::string userFile(const std::string& name, uint8_t flags, int16_t privilege,
                                uint16_t speed, size_t size = 200) {
        return recordBytes(size, '\0',
                           {{0, name},
                            {138, std::string(1, static_cast<char>(flags))},
                            {140, word(static_cast<uint16_t>(privilege))},
                            {164, word(speed)}});
    }
    // Does not reset caller or line. A test that needs a clean field between cases has to clear it
    // itself.
    void read(const std::string& file) { readOpusUserRecord(file, context, caller, line); }

    DropFileContext context;
    Caller caller;
    DropFileLine line;
    bool carrier = true;
    int carrierQuestions = 0;
};

TEST_F(OpusTest, ReadsTheUserRecord) {
    read(userFile("JOHN SMITH", 0x20, 4, 2400));
    EXPECT_EQ(caller.userName, "JOHN SMITH");
    EXPECT_EQ(caller.graphicsMode, 2);
    EXPECT_EQ(caller.securityLevel, "112");
    EXPECT_EQ(caller.connectSpeed, " 2400");
    EXPECT_TRUE(line.eightBitLine);
    EXPECT_EQ(caller.localDisplay, -1);
    EXPECT_FALSE(line.localLogOn);
    EXPECT_EQ(line.socketHandle, std::nullopt);
}

TEST_F(OpusTest, TheSpeedWordIsUnsignedLowByteFirst) {
    // Values with a zero byte are built with an explicit length, since a plain literal would end
    // at that byte. Bytes 00 96 make 0x9600, which is 38400; read as a signed word it would be
    // -27136.
    const struct {
        std::string bytes;
        const char* connectSpeed;
    } cases[] = {
        {"\x60\x09", " 2400"},
        {std::string("\x00\x4B", 2), " 19200"},
        {std::string("\x00\x96", 2), " 38400"},
        {std::string("\x00\xE1", 2), " 57600"},
        {"\xFF\xFF", " 65535"},
        {std::string("\x00\x00", 2), " 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connectSpeed);
        std::string file = userFile("JOHN SMITH", 0, 0, 0);
        // Writes the two bytes directly, so the expected byte order does not depend on the word()
        // helper.
        file.replace(164, 2, c.bytes);
        read(file);
        EXPECT_EQ(caller.connectSpeed, c.connectSpeed);
    }
}

TEST_F(OpusTest, ColourFromBit5OfTheFlags) {
    // 0xDF has every bit but bit 5 and gives 0, while 0x20 has that bit alone and gives 2. The
    // other flags play no part, and mode 1 does not occur.
    const struct {
        uint8_t flags;
        int graphicsMode;
    } cases[] = {{0x20, 2}, {0x3F, 2}, {0x05, 0}, {0xDF, 0}, {0xFF, 2}, {0x00, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        read(userFile("JOHN SMITH", c.flags, 0, 2400));
        EXPECT_EQ(caller.graphicsMode, c.graphicsMode);
    }
}

TEST_F(OpusTest, SecurityLevelFromThePrivilegeTable) {
    // For the even privileges from 0 to 10 the level is 48 + 16 * privilege, so 6 gives 144.
    // Negative ones give 16, even the lowest a word can hold. Odd ones and those above 10 have no
    // level.
    const struct {
        int16_t privilege;
        const char* securityLevel;
    } cases[] = {
        {-2, "16"}, {-32768, "16"}, {0, "48"}, {2, "80"}, {4, "112"}, {6, "144"},
        {8, "176"}, {10, "208"},    {12, ""},  {3, ""},   {11, ""},   {32767, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.privilege);
        // read() keeps caller from case to case, so without this the level of the row before could
        // remain where an empty one is expected.
        caller.securityLevel.clear();
        read(userFile("JOHN SMITH", 0, c.privilege, 2400));
        EXPECT_EQ(caller.securityLevel, c.securityLevel);
    }
}

TEST_F(OpusTest, OnlyTrailingZeroBytesLeaveTheName) {
    // The name field has 36 bytes. A zero byte between other characters stays, as do trailing
    // blanks, and a name that fills the field needs no closing zero.
    const struct {
        std::string field;
        std::string userName;
    } cases[] = {
        {"JOHN SMITH  ", "JOHN SMITH  "},
        {std::string("A\0B", 3), std::string("A\0B", 3)},
        {std::string(36, 'N'), std::string(36, 'N')},
        {"", ""},
        {"ALIAS", "ALIAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userName);
        std::string file = userFile("", 0, 0, 2400);
        file.replace(0, c.field.size(), c.field);
        // With the 36 N's in place there is no zero before this byte, so a reader that searches
        // for one beyond the field would add the X to the name.
        file[36] = 'X';  // beyond the name field
        read(file);
        EXPECT_EQ(caller.userName, c.userName);
    }
}

TEST_F(OpusTest, TheCarrierIsAskedOnlyForSpeed9600) {
    // At 9600 the speed alone does not tell whether the caller is local, so the carrier decides:
    // none means a local log-on. At other speeds the log-on is not local, even with the carrier
    // absent.
    const struct {
        uint16_t speed;
        bool carrier;
        bool answered;  // a carrier function is given
        int questions;
        bool localLogOn;
    } cases[] = {
        {9600, false, true, 1, true},  {9600, true, true, 1, false},
        {9600, true, false, 0, true},  // no function: no carrier
        {2400, false, true, 0, false}, {19200, false, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.carrier ? " carrier" : " no carrier"));
        // read() keeps line, so the result and the count are cleared for each row; otherwise a
        // local log-on from the row before could carry over.
        line = DropFileLine{};
        carrier = c.carrier;
        carrierQuestions = 0;
        if (!c.answered) context.carrierPresent = nullptr;
        read(userFile("JOHN SMITH", 0, 0, c.speed));
        EXPECT_EQ(line.localLogOn, c.localLogOn);
        EXPECT_EQ(carrierQuestions, c.questions);
    }
}

TEST_F(OpusTest, AFileTooShortForTheWordsIsAnIllegalFunctionCall) {
    // The speed word takes bytes 164 and 165, so 165 bytes still lack its high byte and 166 are
    // just enough. The error differs from the one for a short PCBOARD.SYS or RBBS file, which is
    // input past end.
    for (size_t size : {0, 36, 138, 139, 141, 165}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(thrownCode([&] { read(userFile("JOHN SMITH", 0x20, 0, 2400).substr(0, size)); }),
                  ErrorCode::IllegalFunctionCall);
    }
    EXPECT_EQ(thrownCode([&] { read(userFile("JOHN SMITH", 0x20, 0, 2400).substr(0, 166)); }),
              std::nullopt);
}

}  // namespace
}  // namespace tarnwell::testing
