// Start-up's reading of TARNWELL.DEF and of the command tail into the
// door's context: the file found or handed over by main, the error scope and
// file the trap reports, the topic table sized. The readers themselves are
// tested in tests/doorfiles/; the drop file's step in drop_file_test.cpp.
#include "startup/startup_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "line/line_kinds.h"
#include "line/linux_line_opener.h"
#include "startup/startup_sequence.h"
#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

// The thirteen items in the order the file holds them, one a line. Tests reach into it by
// position: index 3 is the port setting, index 7 the topic count, and the last, 10, is the minimum
// security.
const std::vector<std::string> kItems = {
    "JOHN", "SYSOPSON", "C:\\PCB\\PCBOARD.SYS", "COM1/F", "The Tarn BBS", "PHONES.DEF", "TITLE.SCR",
    "3.6",  "MENU.SCR", "LAYOUT.LAY",           "5",      "0.05",         "10",
};

class ReadConfigTest : public StartupTest {
protected:
    // Works on a copy, so kItems stays whole for the next case. The index counts from zero and is
    // not checked; it must be below 13.
    std::vector<std::string> itemsWith(size_t index, const std::string& value) {
        std::vector<std::string> items = kItems;
        items[index] = value;
        return items;
    }
};

TEST_F(ReadConfigTest, ReadsTheFileIntoTheDoorAndSizesTheTopicTable) {
    // The count is rounded, not cut: 3.6 becomes 4. Text that is no number counts as 0. The table
    // gets one entry more than the count, so 4 topics give 5 entries and 0 topics still give one.
    const struct {
        const char* topics;
        int topicCount;
    } cases[] = {{"3.6", 4}, {"0", 0}, {"abc", 0}, {"99", kMaxTopicCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topics);
        addFile("TARNWELL.DEF", joinLines(itemsWith(7, c.topics)));
        readConfig(door);
        EXPECT_EQ(door.config.topicCount, c.topicCount);
        EXPECT_EQ(door.topics.size(), static_cast<size_t>(c.topicCount) + 1);
        EXPECT_EQ(door.config.portSetting, "COM1/F");
        EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
    }
}

// main reads TARNWELL.DEF once to choose the console and hands the text on:
// start-up takes it instead of reading the file a second time.
TEST_F(ReadConfigTest, TakesTheTextMainReadWithoutReadingAgain) {
    // The fake file system throws FileNotFound for a name it does not hold, so the call can only
    // succeed by using the text passed in.
    readConfig(door, joinLines(kItems));  // no TARNWELL.DEF in the file system
    EXPECT_EQ(door.config.sysopFirstName, "JOHN");
    EXPECT_EQ(door.config.minimumSecurity, 10);
    EXPECT_EQ(door.topics.size(), 5u);
}

TEST_F(ReadConfigTest, ATopicCountTheTableCannotHoldIsSubscriptOutOfRangeInScope1001) {
    // 99 is accepted in the test above, so 100 is the first count past the upper end and -1 the
    // first below the lower. 1E30 does not fit an integer at all and must still end in the same
    // error.
    for (const char* count : {"-1", "100", "1000", "1E30"}) {
        SCOPED_TRACE(count);
        addFile("TARNWELL.DEF", joinLines(itemsWith(7, count)));
        EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::SubscriptOutOfRange);
        EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
    }
}

TEST_F(ReadConfigTest, AShortFileIsInputPastEndInScope1001) {
    // Leaves off the thirteenth item, so that the reader runs out of text on its very last read.
    const std::vector<std::string> twelve(kItems.begin(), kItems.end() - 1);
    for (const std::string& content : {joinLines(twelve), joinLines(twelve, "\n"), std::string(),
                                       std::string("JOHN,SMITH\r\n")}) {
        SCOPED_TRACE(content);
        addFile("TARNWELL.DEF", content);
        // A failed read leaves the scope at Configuration. Without this reset the check below
        // would hold from the second round on, whatever readConfig did.
        door.trap.scope = ErrorScope::StartupEarly;
        EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::InputPastEndOfFile);
        EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
        EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
    }
}

TEST_F(ReadConfigTest, AMissingFileIsFileNotFoundInScope1001) {
    EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::FileNotFound);
    EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
    EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
}

TEST_F(ReadConfigTest, RestoresTheScopeAfterwards) {
    addFile("TARNWELL.DEF", joinLines(kItems));
    readConfig(door);
    // Only a successful read puts the scope back. After an error it stays at Configuration, as the
    // tests above check, because the trap still has to report where the error happened.
    EXPECT_EQ(door.trap.scope, ErrorScope::StartupEarly);
}

TEST(BoardSwitches, SocketRawAndUtf8FromTheCommandLine) {
    // A socketHandle of -1 stands for no handle: /H= with nothing or with a letter after it sets
    // none. Switches match in either case and in any order, and without a number in the tail the
    // node is " 1", with a leading space.
    const struct {
        const char* tail;
        int socketHandle;
        bool raw;
        bool utf8;
        const char* node;
    } cases[] = {
        {"", -1, false, false, " 1"},
        {"3 /H=5", 5, false, false, " 3"},
        {"/h=12 /raw", 12, true, false, " 1"},
        {"2 /U /H=7", 7, false, true, " 2"},
        {"/H=", -1, false, false, " 1"},
        {"/H=x", -1, false, false, " 1"},
        {"1 /P=14 /C=38400 /H=4 /RAW /U", 4, true, true, " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        FakePlatform fake;
        Door door(fake.platform);
        const CommandLine switches = parseCommandLine(door, c.tail);
        EXPECT_EQ(switches.socketHandle.value_or(-1), c.socketHandle);
        EXPECT_EQ(switches.rawSocket, c.raw);
        EXPECT_EQ(switches.utf8Caller, c.utf8);
        EXPECT_EQ(door.session.caller.nodeNumber, c.node);
    }
}

TEST(BoardSwitches, TheSocketChoosesTheLine) {
    DoorSession session;
    LinuxLineOpener channel;
    session.lineSpec.portName = "COM1";
    EXPECT_EQ(lineKindOf(session.lineSpec).id, LineKindId::SerialPort);
    session.lineSpec.portName = "STDIO";
    EXPECT_EQ(lineKindOf(session.lineSpec).id, LineKindId::StandardIo);
    EXPECT_EQ(channel.deviceName(session.lineSpec), "STDIO");
    // The port name is still STDIO here, so this shows that a handle outranks the port name. The
    // raw flag further down changes only the name of the device, from TELNET to SOCKET.
    session.lineSpec.socketHandle = 5;
    EXPECT_EQ(lineKindOf(session.lineSpec).id, LineKindId::Handle);
    EXPECT_EQ(channel.deviceName(session.lineSpec), "TELNET 5");
    session.lineSpec.rawSocket = true;
    EXPECT_EQ(channel.deviceName(session.lineSpec), "SOCKET 5");
}

TEST(BoardSwitches, OpenLineGivesTheSocketDeviceText) {
    FakePlatform fake;
    Door door(fake.platform);
    door.session.lineSpec.commMode = CommMode::ComDevice;
    door.session.lineSpec.portName = "COM1";
    door.session.lineSpec.socketHandle = 6;
    door.session.caller.connectSpeed = " 38400";
    door.session.lineSpec.lineParameters = ",N,8,1,CS,DS,CD";
    installCallerLine(door);
    openLine(door);
    // The blank after the colon comes from connectSpeed, which carries it in front of the digits.
    EXPECT_EQ(fake.line.deviceText, "TELNET 6: 38400,N,8,1,CS,DS,CD");
}

}  // namespace
}  // namespace tarnwell::testing
