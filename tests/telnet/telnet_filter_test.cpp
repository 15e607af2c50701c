/*
 * Checks the layer that parts received telnet bytes into data for the door and replies owed to the
 * client, and that doubles FFh in what is sent. A filter remembers things between receive() calls:
 * a half-read command, a CR whose LF or NUL may still come, and the options agreed. The table
 * tests therefore take a new filter for each case, while the tests of a negotiation's course feed
 * one filter several times. Order matters there, since the reply to a request depends on what was
 * offered, asked or agreed before it.
 */
#include "telnet/telnet_filter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tarnwell {
namespace {

using namespace telnet;

// Takes ints so that values such as 255 can stand in a braced list, where a char would be a
// narrowing error. Appending one by one also keeps a 0 byte, at which a string built from a plain
// literal would stop.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

struct Received {
    std::string data;
    std::string replies;
};

// Feeds the pieces one receive() call each, as reads of the socket give them.
Received feed(TelnetFilter& filter, const std::vector<std::string>& pieces) {
    // receive() adds to both strings, so the pieces' output joins up here. The result holds this
    // feed's output alone, while the filter carries its state on to the next feed.
    Received got;
    for (const auto& piece : pieces) filter.receive(piece, got.data, got.replies);
    return got;
}

// A command's length depends on its second byte: IAC 241 is complete, IAC WONT takes one option
// byte more, and a subnegotiation runs to an IAC SE. Inside one, IAC IAC is a pair, so in 24 IAC
// IAC SE 'x' IAC SE the first SE follows no open IAC and only the last ends it. For Enter, a CR is
// passed on and an LF or NUL right after it is dropped: CR LF CR LF gives two CRs. An LF with no
// CR before it becomes a CR itself.
TEST(TelnetFilterTest, TakesCommandsOutOfTheDataAndGivesOneCrPerEnter) {
    const struct {
        const char* what;
        std::vector<std::string> pieces;
        std::string data;
    } cases[] = {
        {"plain text", {"abc"}, "abc"},
        {"IAC IAC is one FFh", {bytes({'a', kIac, kIac, 'b'})}, bytes({'a', 255, 'b'})},
        {"IAC IAC split across reads",
         {bytes({'a', kIac}), bytes({kIac, 'b'})},
         bytes({'a', 255, 'b'})},
        {"a command byte", {bytes({'a', kIac, 241, 'b'})}, "ab"},  // NOP
        {"go ahead split", {bytes({'a', kIac}), bytes({249, 'b'})}, "ab"},
        {"option split after the verb", {bytes({'a', kIac, kWont}), bytes({31, 'b'})}, "ab"},
        {"subnegotiation",
         {bytes({'a', kIac, kSb, 24, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe, 'b'})},
         "ab"},
        {"IAC IAC inside a subnegotiation",
         {bytes({'a', kIac, kSb, 31, 0, 80, kIac, kIac, kIac, kSe, 'b'})},
         "ab"},
        {"IAC IAC then a bare SE inside a subnegotiation: both are its bytes",
         {bytes({'a', kIac, kSb, 24, kIac, kIac, kSe, 'x', kIac, kSe, 'b'})},
         "ab"},
        {"IAC and another byte inside a subnegotiation do not end it",
         {bytes({'a', kIac, kSb, 24, kIac, 'x', 'y', kIac, kSe, 'b'})},
         "ab"},
        {"subnegotiation split at its IAC SE",
         {bytes({kIac, kSb, 31, 0, 80, 0, 25, kIac}), bytes({kSe, 'b'})},
         "b"},
        {"CR LF", {"a\r\nb"}, "a\rb"},
        {"CR NUL", {bytes({'a', '\r', 0, 'b'})}, "a\rb"},
        {"lone CR", {"a\rb"}, "a\rb"},
        {"LF alone", {"a\nb"}, "a\rb"},
        {"CR at the end of a read, LF in the next", {"a\r", "\nb"}, "a\rb"},
        {"CR at the end of a read, NUL in the next", {"a\r", bytes({0, 'b'})}, "a\rb"},
        {"two Enters as CR LF CR LF", {"\r\n\r\n"}, "\r\r"},
        {"CR CR", {"\r\r"}, "\r\r"},
        {"NUL on its own stays", {bytes({'a', 0, 'b'})}, bytes({'a', 0, 'b'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetFilter filter;
        EXPECT_EQ(feed(filter, c.pieces).data, c.data);
    }
}

// The filter cannot hold the CR back until it sees what follows: a client that sends a lone CR
// would have its Enter stuck until the next key. It gives the CR now and drops a partner that
// comes later.
TEST(TelnetFilterTest, ACrAtTheEndOfAReadIsAnEnterAtOnce) {
    TelnetFilter filter;
    std::string data, replies;
    filter.receive("a\r", data, replies);
    EXPECT_EQ(data, "a\r");
}

// DO and DONT speak of the door's side and are answered with WILL or WONT; WILL and WONT speak of
// the client's side and are answered with DO or DONT. That is why echo is agreed to in one
// direction and refused in the other. A request that changes nothing gets no answer, as otherwise
// two sides could acknowledge each other without end.
TEST(TelnetFilterTest, AnswersOptionRequests) {
    const struct {
        const char* what;
        std::string request;
        std::string reply;
    } cases[] = {
        {"DO BINARY", bytes({kIac, kDo, kBinary}), bytes({kIac, kWill, kBinary})},
        {"DO SUPPRESS-GO-AHEAD", bytes({kIac, kDo, kSuppressGoAhead}),
         bytes({kIac, kWill, kSuppressGoAhead})},
        {"DO ECHO: the door echoes", bytes({kIac, kDo, kEcho}), bytes({kIac, kWill, kEcho})},
        {"DO TIMING-MARK refused", bytes({kIac, kDo, 6}), bytes({kIac, kWont, 6})},
        {"WILL BINARY", bytes({kIac, kWill, kBinary}), bytes({kIac, kDo, kBinary})},
        {"WILL SUPPRESS-GO-AHEAD", bytes({kIac, kWill, kSuppressGoAhead}),
         bytes({kIac, kDo, kSuppressGoAhead})},
        {"WILL ECHO refused: the client must not echo", bytes({kIac, kWill, kEcho}),
         bytes({kIac, kDont, kEcho})},
        {"WILL NAWS refused", bytes({kIac, kWill, 31}), bytes({kIac, kDont, 31})},
        {"WILL TERMINAL-TYPE refused", bytes({kIac, kWill, 24}), bytes({kIac, kDont, 24})},
        {"DONT of an option not in force: no answer", bytes({kIac, kDont, kEcho}), ""},
        {"WONT of an option not in force: no answer", bytes({kIac, kWont, kBinary}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetFilter filter;
        const Received got = feed(filter, {c.request});
        EXPECT_EQ(got.replies, c.reply);
        // The option byte is part of the command, so none of the three bytes may reach the door.
        EXPECT_EQ(got.data, "");
    }
}

TEST(TelnetFilterTest, DoesNotNegotiateAgreedOptionsAgainAndTurnsThemOff) {
    // One filter serves all four steps, and each relies on the state the step before left. Echo is
    // an option of the door's side and binary here one of the client's, so both directions are
    // followed at once.
    TelnetFilter filter;
    Received got = feed(filter, {bytes({kIac, kDo, kEcho, kIac, kWill, kBinary})});
    EXPECT_EQ(got.replies, bytes({kIac, kWill, kEcho, kIac, kDo, kBinary}));

    got = feed(filter, {bytes({kIac, kDo, kEcho, kIac, kWill, kBinary})});
    EXPECT_EQ(got.replies, "") << "already agreed";

    // Leaving an option that is in force is a change, so it is confirmed, unlike the same DONT or
    // WONT to a filter that never agreed to it.
    got = feed(filter, {bytes({kIac, kDont, kEcho, kIac, kWont, kBinary})});
    EXPECT_EQ(got.replies, bytes({kIac, kWont, kEcho, kIac, kDont, kBinary}));

    got = feed(filter, {bytes({kIac, kDo, kEcho})});
    EXPECT_EQ(got.replies, bytes({kIac, kWill, kEcho})) << "asked again after being turned off";
}

// A side that speaks first offers echo and suppress-go-ahead; the client's
// answers settle them without a second round, and a later request for the
// state agreed is not answered either.
TEST(TelnetFilterTest, AnOfferIsSettledByTheAnswerAlone) {
    const struct {
        const char* what;
        std::string answer;
        std::string laterRequest;
        std::string laterReply;
    } cases[] = {
        {"DO accepts: echo is on", bytes({kIac, kDo, kEcho}), bytes({kIac, kDo, kEcho}), ""},
        {"DONT refuses: echo is off, asked again later it is agreed", bytes({kIac, kDont, kEcho}),
         bytes({kIac, kDo, kEcho}), bytes({kIac, kWill, kEcho})},
        {"DO accepts, DONT later turns it off", bytes({kIac, kDo, kEcho}),
         bytes({kIac, kDont, kEcho}), bytes({kIac, kWont, kEcho})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetFilter filter;
        // The offer must come before the client's DO. Then the DO counts as the answer and gets no
        // reply; without the offer it would be a request, answered with WILL. In the last case the
        // WILL goes out here, DO gives nothing, and the later DONT gives WONT.
        EXPECT_EQ(filter.offer(kEcho), bytes({kIac, kWill, kEcho}));
        EXPECT_EQ(filter.offer(kEcho), "") << "offered once";
        Received got = feed(filter, {c.answer});
        EXPECT_EQ(got.replies, "");
        got = feed(filter, {c.laterRequest});
        EXPECT_EQ(got.replies, c.laterReply);
    }
}

// The question for the terminal type (RFC 1091): a WILL is asked for the
// name, which is kept; a WONT settles it; a name that was not asked for, or
// not printable, is not kept.
TEST(TelnetFilterTest, AsksForTheTerminalTypeAndKeepsTheName) {
    using Answer = TelnetFilter::TerminalTypeAnswer;
    const std::string send = bytes({kIac, kSb, kTerminalType, kSend, kIac, kSe});
    // The name goes in as it is, without doubling FFh, so it must not hold that byte.
    const auto is = [](std::string name) {
        return bytes({kIac, kSb, kTerminalType, kIs}) + name + bytes({kIac, kSe});
    };
    // In the split case the name comes as "AN", then "SI" with an IAC, then SE and 'x'. The filter
    // has to keep the unfinished name over two reads, and may end it only at the SE, after which
    // 'x' is data again.
    const struct {
        const char* what;
        bool ask;
        std::vector<std::string> pieces;
        // What the pieces bring about; the opening DO is returned by askTerminalType() and checked
        // apart. A WILL puts the option in force, so a WONT after it is confirmed with DONT, while
        // a WONT straight after the question is not.
        std::string replies;
        // Given means that a name message came, even when its name was dropped and terminalType()
        // is empty.
        Answer answer;
        std::string name;
    } cases[] = {
        {"WILL, then the name",
         true,
         {bytes({kIac, kWill, kTerminalType}), is("XTERM-256COLOR")},
         send,
         Answer::Given,
         "XTERM-256COLOR"},
        {"the name split across reads",
         true,
         {bytes({kIac, kWill, kTerminalType, kIac, kSb}), bytes({kTerminalType, kIs, 'A', 'N'}),
          bytes({'S', 'I', kIac}), bytes({kSe, 'x'})},
         send,
         Answer::Given,
         "ANSI"},
        {"WILL without the name yet",
         true,
         {bytes({kIac, kWill, kTerminalType})},
         send,
         Answer::Willing,
         ""},
        {"WONT", true, {bytes({kIac, kWont, kTerminalType})}, "", Answer::Refused, ""},
        {"WILL, then WONT",
         true,
         {bytes({kIac, kWill, kTerminalType}), bytes({kIac, kWont, kTerminalType})},
         send + bytes({kIac, kDont, kTerminalType}),
         Answer::Refused,
         ""},
        {"nothing heard", true, {"abc"}, "", Answer::Awaited, ""},
        {"a name with a control byte counts as none",
         true,
         {bytes({kIac, kWill, kTerminalType}), is(std::string("AN\x1bSI"))},
         send,
         Answer::Given,
         ""},
        {"a long name is cut to the bound",
         true,
         {bytes({kIac, kWill, kTerminalType}), is(std::string(60, 'A'))},
         send,
         Answer::Given,
         std::string(TelnetFilter::kMaxTerminalTypeLength, 'A')},
        {"not asked: WILL is refused and a name is not kept",
         false,
         {bytes({kIac, kWill, kTerminalType}), is("ANSI")},
         bytes({kIac, kDont, kTerminalType}),
         Answer::NotAsked,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetFilter filter;
        // Asked before the pieces are fed, because the same WILL is refused with DONT when nobody
        // asked for it.
        if (c.ask) {
            EXPECT_EQ(filter.askTerminalType(), bytes({kIac, kDo, kTerminalType}));
            EXPECT_EQ(filter.askTerminalType(), "") << "asked once";
        }
        const Received got = feed(filter, c.pieces);
        EXPECT_EQ(got.replies, c.replies);
        EXPECT_EQ(filter.terminalTypeAnswer(), c.answer);
        EXPECT_EQ(filter.terminalType(), c.name);
        // The pieces' ordinary data is made of these four letters alone, so a name's capitals or a
        // command byte that slipped through would be found.
        EXPECT_EQ(got.data.find_first_not_of("abcx"), std::string::npos) << "no command as data";
    }
}

// The command is cut at both places it can be: after the IAC and after the verb.
TEST(TelnetFilterTest, AnswersARequestSplitAcrossReads) {
    TelnetFilter filter;
    const Received got =
        feed(filter, {bytes({'x', kIac}), bytes({kDo}), bytes({kSuppressGoAhead, 'y'})});
    EXPECT_EQ(got.data, "xy");
    EXPECT_EQ(got.replies, bytes({kIac, kWill, kSuppressGoAhead}));
}

// Where the reads split the stream must not matter: random streams rich in
// IAC, CR, LF and NUL give the same data and replies in one piece and in
// random pieces (a fixed seed keeps the run repeatable).
TEST(TelnetFilterTest, HowTheStreamIsSplitDoesNotMatter) {
    // The engine's sequence is fixed by the standard but the distributions are not, so another
    // standard library may draw other streams from the same seed.
    std::mt19937 random(1954);
    // kIac stands twice among the 18 entries, so it is drawn twice as often as another entry and
    // more commands begin.
    const int interesting[] = {kIac,  kIac, kSb,  kSe, kWill,   kWont, kDo,
                               kDont, '\r', '\n', 0,   kBinary, kEcho, kSuppressGoAhead,
                               31,    'a',  'z',  200};
    for (int round = 0; round < 500; ++round) {
        std::string stream;
        const int length = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < length; ++i) {
            stream += static_cast<char>(interesting[std::uniform_int_distribution<size_t>(
                0, std::size(interesting) - 1)(random)]);
        }
        // The undivided run is the yardstick. This shows only that both runs agree; what is right
        // is settled by the tables above.
        TelnetFilter whole;
        const Received once = feed(whole, {stream});
        std::vector<std::string> pieces;
        // The last step may go past the end: with 5 bytes, at 4 and size 3, substr gives the one
        // byte left and at becomes 7, which ends the loop. An empty stream gives no pieces.
        for (size_t at = 0; at < stream.size();) {
            const size_t size = std::uniform_int_distribution<size_t>(1, 4)(random);
            pieces.push_back(stream.substr(at, size));
            at += size;
        }
        TelnetFilter split;
        const Received inPieces = feed(split, pieces);
        SCOPED_TRACE(::testing::PrintToString(stream));
        EXPECT_EQ(inPieces.data, once.data);
        EXPECT_EQ(inPieces.replies, once.replies);
    }
}

// A single FFh would start a command at the receiver. Each one is doubled for itself, so two in a
// row become four. The last check shows that neighbours stay as they are: 254 is not doubled, and
// a CR gets no NUL or LF added.
TEST(TelnetFilterTest, EscapeDoublesEveryFFh) {
    EXPECT_EQ(TelnetFilter::escape("abc"), "abc");
    EXPECT_EQ(TelnetFilter::escape(bytes({255})), bytes({255, 255}));
    EXPECT_EQ(TelnetFilter::escape(bytes({'a', 255, 255, 'b'})),
              bytes({'a', 255, 255, 255, 255, 'b'}));
    EXPECT_EQ(TelnetFilter::escape(bytes({0, '\r', 254})), bytes({0, '\r', 254}));
}

}  // namespace
}  // namespace tarnwell
