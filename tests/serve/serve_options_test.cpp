/*
 * Checks how a tarnwell-serve command line turns into options. parseServeArguments gets the
 * arguments and, as a second string, the state directories systemd hands over; it returns a
 * command, the options and an error text. Both inputs are passed in directly, so the tests set no
 * environment variables. Most refusals are compared word for word, so new wording in the parser
 * needs the same change here.
 */
#include "serve/serve_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwell {
namespace {

TEST(ServeOptionsTest, ReadsTransportsAndOptions) {
    // Values come in both forms, joined as in --minutes=30 and apart as in --security 50.
    // --proxy-protocol takes no value, so /srv/door after it must end up as the door directory and
    // not be swallowed by the option.
    ServeArguments parsed = parseServeArguments(
        {"--rlogin", "--guest", "Ann Lee", "--minutes=30", "--security", "50", "--utf8",
         "--state-dir", "/var/lib/x", "--nodes=4", "--wait", "5", "--door", "/opt/tarnwell",
         "--proxy-protocol", "/srv/door"},
        "");
    ASSERT_EQ(parsed.command, ServeCommand::Run) << parsed.error;
    const ServeOptions& o = parsed.options;
    EXPECT_EQ(o.transport, Transport::Rlogin);
    EXPECT_EQ(o.guest, "Ann Lee");
    EXPECT_EQ(o.minutes, 30);
    EXPECT_EQ(o.security, 50);
    EXPECT_EQ(o.codePage, CodePage::Utf8);
    EXPECT_EQ(o.stateDirectory, "/var/lib/x");
    EXPECT_EQ(o.nodes, 4);
    EXPECT_EQ(o.waitSeconds, 5);
    EXPECT_EQ(o.doorProgram, "/opt/tarnwell");
    EXPECT_EQ(o.doorDirectory, "/srv/door");
    EXPECT_TRUE(o.proxyProtocol);

    // The door directory "d" may stand before or after the options, and --ssh-user must not take
    // it as its value.
    const struct {
        std::vector<std::string> arguments;
        Transport transport;
    } transports[] = {
        {{"--telnet", "d"}, Transport::Telnet},
        {{"d", "--raw"}, Transport::Raw},
        {{"--stdio", "--ssh-user", "d"}, Transport::Stdio},
    };
    for (const auto& c : transports) {
        parsed = parseServeArguments(c.arguments, "/s");
        ASSERT_EQ(parsed.command, ServeCommand::Run) << parsed.error;
        EXPECT_EQ(parsed.options.transport, c.transport);
        EXPECT_EQ(parsed.options.codePage, std::nullopt) << "found out unless forced";
        EXPECT_FALSE(parsed.options.proxyProtocol);
    }
    // Repeating the same code page is no conflict; only --utf8 together with --cp437 is refused,
    // as a row of NamesWhatIsWrong shows.
    parsed = parseServeArguments({"--telnet", "--cp437", "--cp437", "d"}, "/s");
    EXPECT_EQ(parsed.options.codePage, CodePage::Cp437);
}

TEST(ServeOptionsTest, TheStateDirectoryComesFromSystemdWhenNotGiven) {
    // The string may hold several directories parted by colons, and the first one counts.
    ServeArguments parsed = parseServeArguments({"--telnet", "d"}, "/var/lib/tarnwell:/var/lib/b");
    EXPECT_EQ(parsed.options.stateDirectory, "/var/lib/tarnwell");
    // A directory given on the command line wins over the one from systemd.
    parsed = parseServeArguments({"--telnet", "--state-dir=/x", "d"}, "/var/lib/tarnwell");
    EXPECT_EQ(parsed.options.stateDirectory, "/x");
    // The door runs elsewhere: a folder named from here is made to start at /.
    parsed = parseServeArguments({"--telnet", "--state-dir=state", "d"}, "");
    // A relative name is joined to the current directory: run from /build, "state" becomes
    // /build/state.
    EXPECT_EQ(parsed.options.stateDirectory, (std::filesystem::current_path() / "state").string());
}

TEST(ServeOptionsTest, NamesWhatIsWrong) {
    // Every row is parsed with "/s" as the state directory, so a missing one cannot be the cause
    // of the refusal. Numbers must be whole to their last character: "9x" is refused although it
    // starts with a 9.
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"d"}, "give one of --telnet, --rlogin, --raw or --stdio"},
        {{"--telnet", "--raw", "d"}, "give one of --telnet, --rlogin, --raw or --stdio"},
        {{"--telnet"}, "the door directory is missing"},
        {{"--telnet", "a", "b"}, "one door directory only: \"b\" is a second"},
        {{"--telnet", "d", "--minutes"}, "--minutes needs a value"},
        {{"--telnet", "d", "--minutes", "0"},
         "--minutes takes a whole number from 1 to 1440, not \"0\""},
        {{"--telnet", "d", "--nodes=x"}, "--nodes takes a whole number from 1 to 999, not \"x\""},
        {{"--telnet", "d", "--wait=9x"}, "--wait takes a whole number from 1 to 600, not \"9x\""},
        {{"--telnet", "d", "--bogus"}, "unknown option --bogus"},
        {{"--telnet=1", "d"}, "--telnet takes no value"},
        {{"--telnet", "--cp437=1", "d"}, "--cp437 takes no value"},
        {{"--telnet", "--utf8", "--cp437", "d"}, "--utf8 and --cp437 exclude each other"},
        {{"--telnet", "--ssh-user", "d"}, "--ssh-user goes with --stdio"},
        {{"--stdio", "--ssh-user", "--guest", "A", "d"},
         "--ssh-user and --guest both name the caller"},
        {{"--telnet", "--guest", "", "d"},
         "--guest takes a name of 1 to 30 printable characters without blanks at its ends or two "
         "together"},
        {{"--telnet", "--guest", "A\tB", "d"},
         "--guest takes a name of 1 to 30 printable characters without blanks at its ends or two "
         "together"},
        {{"--telnet", "--help"}, "--help stands alone"},
        {{"--stdio", "--proxy-protocol", "d"},
         "--proxy-protocol goes with --telnet, --rlogin or --raw"},
        {{"--raw", "--proxy-protocol=2", "d"}, "--proxy-protocol takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ServeArguments parsed = parseServeArguments(c.arguments, "/s");
        EXPECT_EQ(parsed.command, ServeCommand::UsageError);
        EXPECT_EQ(parsed.error, c.error);
    }
    // With neither source giving a state directory the call is refused. Only the option's name is
    // looked for, so the rest of this message may change freely.
    const ServeArguments noState = parseServeArguments({"--telnet", "d"}, "");
    EXPECT_EQ(noState.command, ServeCommand::UsageError);
    EXPECT_NE(noState.error.find("--state-dir"), std::string::npos);
}

TEST(ServeOptionsTest, HelpAndVersionStandAlone) {
    // Neither needs a transport, a door or a state directory, though --help beside --telnet is an
    // error.
    EXPECT_EQ(parseServeArguments({"--help"}, "").command, ServeCommand::Help);
    EXPECT_EQ(parseServeArguments({"--version"}, "").command, ServeCommand::Version);
    EXPECT_NE(serveUsageText().find("--telnet"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
