/*
 * Checks the text a call leaves behind: callLine builds one line from a CallRecord, and serverLine
 * puts a line into calls.log under the state directory. The first is compared as a whole, the
 * second through a real file in a temporary folder.
 */
#include "serve/server_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarnwell {
namespace {

TEST(CallLineTest, NamesWhatIsKnownOfTheCall) {
    CallRecord call;
    call.transport = Transport::Telnet;
    call.node = 2;
    call.name = "J\xc3\xb6rg Ek";
    call.peer = "192.0.2.7:51234";
    // Minutes are rounded to one decimal, so 3.46 reads 3.5.
    call.minutes = 3.46;
    call.ending = "hung up";
    EXPECT_EQ(callLine(call),
              "call ended: telnet, node 2, \"J\xc3\xb6rg Ek\", from 192.0.2.7:51234, 3.5 minutes, "
              "hung up");
    // Node, name and peer keep their defaults: the first two are reported as missing, while the
    // peer is left out altogether.
    CallRecord refused;
    refused.transport = Transport::Stdio;
    refused.ending = "refused";
    EXPECT_EQ(callLine(refused), "call ended: stdio, no node, no name, 0.0 minutes, refused");
}

// Under --stdio the lines go to calls.log, after the date and time, one
// line a call; a link planted in its place is not followed.
TEST(ServerLineTest, UnderStdioLinesAreAppendedToCallsLog) {
    char pattern[] = "/tmp/tarnwell-calls-XXXXXX";
    const std::string state = ::mkdtemp(pattern);
    ServeOptions options;
    options.transport = Transport::Stdio;
    options.stateDirectory = state;
    serverLine(options, "first");
    serverLine(options, "second");
    std::ifstream in(state + "/calls.log");
    std::string first, second, more;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_FALSE(std::getline(in, more));
    // The time differs on each run, so only its length is compared: date and time take 19
    // characters, and substr(19) starts at the blank after them.
    EXPECT_EQ(first.size(), std::string("2026-12-25 14:03:11 tarnwell-serve: first").size())
        << first;
    EXPECT_EQ(first.substr(19), " tarnwell-serve: first");
    EXPECT_EQ(second.substr(19), " tarnwell-serve: second");

    // symlink fails if the name exists, so the log has to go first.
    std::filesystem::remove(state + "/calls.log");
    std::ofstream(state + "/elsewhere") << "";
    ASSERT_EQ(::symlink((state + "/elsewhere").c_str(), (state + "/calls.log").c_str()), 0);
    serverLine(options, "third");
    EXPECT_EQ(std::filesystem::file_size(state + "/elsewhere"), 0u);
    std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace tarnwell
