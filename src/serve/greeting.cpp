#include "serve/greeting.h"

#include <cstdlib>
#include <functional>

#include "serve/name_prompt.h"
#include "serve/rlogin_handshake.h"
#include "serve/server_log.h"
#include "telnet/telnet_filter.h"

namespace tarnwell {

namespace {

// Bytes read in all before the door starts: handshake, name, telnet. More is
// a flood, not a caller.
constexpr size_t kMaxGreetingBytes = 64 * 1024;
// How long an LF or NUL after the CR that ended the name may take to arrive.
constexpr std::chrono::milliseconds kEnterTail{300};
// How long the rest of a telnet command or cursor report begun may take.
constexpr std::chrono::milliseconds kAnswerTail{200};

constexpr uint8_t kEscape = 0x1b;

using Answer = TelnetFilter::TerminalTypeAnswer;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class Greeting {
public:
    Greeting(Connection& connection, const ServeOptions& options)
        : connection_(connection),
          options_(options),
          start_(connection.now()),
          deadline_(start_ + std::chrono::seconds(options.waitSeconds)) {}

    GreetingEnd run(bool closed) {
        switch (options_.transport) {
            case Transport::Telnet:
                return telnet(closed);
            case Transport::Rlogin:
                return rlogin(closed);
            case Transport::Raw:
                return plain(closed, std::nullopt);
            case Transport::Stdio:
                return stdio(closed);
        }
        return ended(VisitEnd::Refused);
    }

private:
    enum class Heard { Done, Timeout, Closed, Typed };

    GreetingEnd ended(VisitEnd why, std::string name = {}) {
        GreetingEnd end;
        end.ending = why;
        end.name = std::move(name);
        return end;
    }

    // Tells the caller that the door is closed and refuses the call.
    GreetingEnd closedDoor(const std::string& before, std::string name = {}) {
        connection_.write(before + "\r\n" + kDoorClosedLine + "\r\n");
        return ended(VisitEnd::Refused, std::move(name));
    }

    // The next byte as it comes, within `until`, the greeting's deadline and
    // the byte bound.
    Connection::Read nextRaw(uint8_t& byte, ServeClock::time_point until) {
        if (++rawBytes_ > kMaxGreetingBytes) return Connection::Read::Closed;
        return connection_.readByte(std::min(until, deadline_), byte);
    }

    // One byte through telnet (its replies go out at once) and the cursor
    // reports; what the caller typed is kept in typed_. False when the
    // caller is gone.
    bool takeByte(uint8_t byte) {
        std::string data;
        if (telnet_) {
            std::string replies;
            telnet_->receive(std::string_view(reinterpret_cast<const char*>(&byte), 1), data,
                             replies);
            if (!replies.empty() && !connection_.write(replies)) return false;
        } else {
            data.assign(1, static_cast<char>(byte));
        }
        for (char c : data) reports_.take(static_cast<uint8_t>(c), typed_);
        return true;
    }

    // Whether a byte can begin an answer of the terminal: a telnet command
    // or a cursor report.
    bool answerBegins(uint8_t byte) const {
        return byte == kEscape || (telnet_ && byte == telnet::kIac);
    }

    bool betweenAnswers() const {
        return (!telnet_ || telnet_->betweenCommands()) && !reports_.holding();
    }

    // Takes the terminal's answers (telnet commands, cursor reports) as they
    // come, until `done` holds or `until` passes. Bytes the caller typed
    // meanwhile are kept for the name prompt; when no prompt follows they
    // are left unread on a socket for the door (Typed: the caller types, so
    // no more answers are waited for), and lost on a terminal or pipe, which
    // cannot give them back.
    //
    // An answer begun by then is read to its end (for kAnswerTail more at
    // most), so that no half of one is left for the door.
    Heard listen(ServeClock::time_point until, const std::function<bool()>& done) {
        const ServeClock::time_point last = until + kAnswerTail;
        for (;;) {
            if (done()) return Heard::Done;
            const auto now = connection_.now();
            if (now >= until && (betweenAnswers() || now >= last)) return Heard::Timeout;
            if (now >= until) until = last;
            if (!promptFollows_ && connection_.isSocket() && betweenAnswers()) {
                uint8_t next = 0;
                const Connection::Read peeked = connection_.peekByte(until, next);
                if (peeked == Connection::Read::Timeout) continue;
                if (peeked == Connection::Read::Closed) return hungUp();
                if (!answerBegins(next)) return Heard::Typed;
            }
            uint8_t byte = 0;
            const Connection::Read read = nextRaw(byte, until);
            if (read == Connection::Read::Timeout) continue;
            if (read == Connection::Read::Closed || !takeByte(byte)) return hungUp();
        }
    }

    Heard hungUp() {
        gone_ = true;
        return Heard::Closed;
    }

    // Asks the terminal where its cursor is before and after one UTF-8
    // character; no answer in time, or no clear one, is code page 437. Not
    // asked when the caller is already typing and no prompt would take the
    // answers out.
    CodePage askTerminal() {
        if (!promptFollows_ && connection_.isSocket()) {
            const std::optional<uint8_t> next =
                connection_.peekByteWithin(std::chrono::milliseconds(0));
            if (next && !answerBegins(*next)) return CodePage::Cp437;
        }
        if (!connection_.write(cursorQuestion())) {
            gone_ = true;
            return CodePage::Cp437;
        }
        std::optional<CodePage> lateType;
        listen(connection_.now() + kCursorAnswerWait, [&] {
            // A telnet client's terminal type that comes late still counts.
            if (telnet_ && telnet_->terminalTypeAnswer() == Answer::Given) {
                lateType = codePageOfTerminalType(telnet_->terminalType());
            }
            return reports_.count() >= 2 || lateType.has_value();
        });
        if (const std::optional<CodePage> answered = reports_.verdict()) return *answered;
        return lateType.value_or(CodePage::Cp437);
    }

    // The code page: forced, else the terminal type's, else the terminal's
    // own answer.
    CodePage findCodePage(const std::optional<std::string>& terminalType) {
        if (options_.codePage) return *options_.codePage;
        if (terminalType) {
            if (const std::optional<CodePage> named = codePageOfTerminalType(*terminalType)) {
                return *named;
            }
        }
        return askTerminal();
    }

    // Telnet: the server's echo and suppress-go-ahead offered, so that the
    // client sends each key as it is typed and does not echo it itself, and
    // the question for the terminal type. Their answers are taken as they
    // come; only the terminal type is waited for, briefly.
    GreetingEnd telnet(bool closed) {
        if (closed) return closedDoor("");
        telnet_.emplace();
        promptFollows_ = !options_.guest;
        std::string offers =
            telnet_->offer(telnet::kEcho) + telnet_->offer(telnet::kSuppressGoAhead);
        if (!options_.codePage) offers += telnet_->askTerminalType();
        if (!connection_.write(offers)) return ended(VisitEnd::HungUp);
        codePage_ = options_.codePage ? *options_.codePage : telnetCodePage();
        if (gone_) return ended(VisitEnd::HungUp);
        return named(std::nullopt);
    }

    CodePage telnetCodePage() {
        Heard heard = listen(start_ + kTerminalTypeWait,
                             [&] { return telnet_->terminalTypeAnswer() != Answer::Awaited; });
        if (heard == Heard::Done && telnet_->terminalTypeAnswer() == Answer::Willing) {
            heard = listen(start_ + kTerminalTypeNameWait,
                           [&] { return telnet_->terminalTypeAnswer() != Answer::Willing; });
        }
        if (heard == Heard::Closed) return CodePage::Cp437;
        if (heard == Heard::Typed) return CodePage::Cp437;  // typing before being asked
        std::optional<std::string> type;
        if (telnet_->terminalTypeAnswer() == Answer::Given) type = telnet_->terminalType();
        return findCodePage(type);
    }

    GreetingEnd rlogin(bool closed) {
        RloginHandshake handshake;
        while (handshake.state() == RloginHandshake::State::Reading) {
            uint8_t byte = 0;
            const Connection::Read read = nextRaw(byte, deadline_);
            if (read == Connection::Read::Timeout) {
                serverLine(options_, "rlogin handshake not completed in time");
                return ended(VisitEnd::TimeUp);
            }
            if (read == Connection::Read::Closed) return ended(VisitEnd::HungUp);
            handshake.take(byte);
        }
        if (handshake.state() == RloginHandshake::State::Malformed) {
            // rlogind's way of refusing: a byte 1, then the reason.
            connection_.write("\x01" + handshake.fault() + "\r\n");
            serverLine(options_, handshake.fault());
            return ended(VisitEnd::Refused);
        }
        const std::optional<std::string> name = transportName(handshake.serverUser());
        if (closed) return closedDoor("\x01", name.value_or(""));
        if (!connection_.write(std::string(1, '\0'))) return ended(VisitEnd::HungUp);
        return plain(false, name, handshake.terminalType());
    }

    GreetingEnd stdio(bool closed) {
        std::optional<std::string> account;
        if (options_.sshUser) account = transportName(environment("USER"));
        if (closed) return closedDoor("", account.value_or(""));
        promptFollows_ = !account && !options_.guest;
        codePage_ = stdioCodePage();
        if (gone_) return ended(VisitEnd::HungUp);
        return named(account);
    }

    // TERM, then the locale, then (on a terminal) the terminal's answer;
    // pipes answer nothing and are code page 437.
    CodePage stdioCodePage() {
        if (options_.codePage) return *options_.codePage;
        if (const auto byType = codePageOfTerminalType(environment("TERM"))) return *byType;
        if (const auto byLocale =
                codePageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                 std::getenv("LANG"))) {
            return *byLocale;
        }
        return connection_.isTerminal() ? askTerminal() : CodePage::Cp437;
    }

    // Plain bytes (raw, and rlogin after its handshake): the terminal type
    // the transport gave, else the terminal's answer.
    GreetingEnd plain(bool closed, const std::optional<std::string>& given,
                      const std::optional<std::string>& terminalType = std::nullopt) {
        if (closed) return closedDoor("");
        promptFollows_ = !given && !options_.guest;
        codePage_ = findCodePage(terminalType);
        if (gone_) return ended(VisitEnd::HungUp, given.value_or(""));
        return named(given);
    }

    // The name the transport gave, when it is one a caller may have; else
    // --guest; else the caller's answer to the question.
    GreetingEnd named(const std::optional<std::string>& given) {
        GreetingEnd end;
        if (given) {
            end.caller = GreetedCaller{*given, codePage_};
        } else if (options_.guest) {
            end.caller = GreetedCaller{*options_.guest, codePage_};
        } else {
            return askName();
        }
        end.name = end.caller->name;
        return end;
    }

    // Hands what was typed so far to the prompt; false when the caller is
    // gone.
    bool feedTyped(NamePrompt& prompt) {
        std::string reply;
        for (char c : typed_) {
            if (prompt.take(static_cast<uint8_t>(c), reply) != NamePrompt::State::Typing) break;
        }
        typed_.clear();
        return reply.empty() || connection_.write(reply);
    }

    GreetingEnd askName() {
        NamePrompt prompt(codePage_ == CodePage::Utf8);
        if (!connection_.write("\r\n" + NamePrompt::question())) return ended(VisitEnd::HungUp);
        if (!feedTyped(prompt)) return ended(VisitEnd::HungUp);
        while (prompt.state() == NamePrompt::State::Typing) {
            uint8_t byte = 0;
            const Connection::Read read = nextRaw(byte, deadline_);
            if (read == Connection::Read::Timeout) {
                connection_.write("\r\nNo name came in time. Goodbye.\r\n");
                serverLine(options_, "no name given in time");
                return ended(VisitEnd::TimeUp);
            }
            if (read == Connection::Read::Closed || !takeByte(byte) || !feedTyped(prompt)) {
                return ended(VisitEnd::HungUp);
            }
        }
        if (prompt.state() != NamePrompt::State::Named) {
            serverLine(options_, "the caller gave no name the door takes");
            return ended(VisitEnd::Refused);
        }
        if (prompt.endedByCr()) takeEnterTail();
        GreetingEnd end;
        end.caller = GreetedCaller{prompt.name(), codePage_};
        end.name = prompt.name();
        return end;
    }

    // The LF or NUL that follows the CR of Enter belongs to the name: taken
    // here, it does not reach the door as a second Enter.
    void takeEnterTail() {
        if (!typed_.empty()) return;
        const std::optional<uint8_t> next = connection_.peekByteWithin(kEnterTail);
        if (!next || (*next != '\n' && *next != '\0')) return;
        uint8_t byte = 0;
        if (nextRaw(byte, deadline_) == Connection::Read::Byte) takeByte(byte);
    }

    Connection& connection_;
    const ServeOptions& options_;
    ServeClock::time_point start_;
    ServeClock::time_point deadline_;
    size_t rawBytes_ = 0;
    bool promptFollows_ = true;
    bool gone_ = false;
    CodePage codePage_ = CodePage::Cp437;
    std::optional<TelnetFilter> telnet_;
    CursorReports reports_;
    std::string typed_;
};

}  // namespace

GreetingEnd greet(Connection& connection, const ServeOptions& options, bool closed) {
    return Greeting(connection, options).run(closed);
}

}  // namespace tarnwell
