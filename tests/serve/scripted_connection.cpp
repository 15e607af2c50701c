/*
 * Plays the client's side of a connection from a list of events. Both reads use next() to pass the
 * events that are over and then act on the one in front: bytes are handed out, a hang-up closes,
 * and anything else times out and moves the clock to the deadline. Writes are kept with their
 * time, and can end a wait for text.
 */
#include "serve/scripted_connection.h"

#include <algorithm>

namespace tarnwell {

// start_ is declared before now_ and so is set first; elapsed() begins at zero.
ScriptedConnection::ScriptedConnection(Kind kind, std::string peer)
    : kind_(kind), peer_(std::move(peer)), start_(ServeClock::now()), now_(start_) {}

ScriptedConnection& ScriptedConnection::send(const std::string& bytes) {
    // next() takes an empty Bytes event for one already read, so none is added.
    if (!bytes.empty()) script_.push_back({Event::Bytes, bytes});
    return *this;
}

ScriptedConnection& ScriptedConnection::silence() {
    script_.push_back({Event::Silence, ""});
    return *this;
}

ScriptedConnection& ScriptedConnection::waitFor(const std::string& text) {
    script_.push_back({Event::WaitFor, text});
    return *this;
}

ScriptedConnection& ScriptedConnection::hangUp() {
    script_.push_back({Event::HangUp, ""});
    return *this;
}

ScriptedConnection::Event* ScriptedConnection::next() {
    for (; at_ < script_.size(); ++at_) {
        const Event& event = script_[at_];
        const bool over =
            (event.type == Event::Bytes && event.bytes.empty()) ||
            (event.type == Event::WaitFor && written_.find(event.bytes) != std::string::npos);
        if (!over) break;
    }
    return at_ < script_.size() ? &script_[at_] : nullptr;
}

Connection::Read ScriptedConnection::timeOut(ServeClock::time_point deadline) {
    if (deadline <= now_) return Read::Timeout;  // no wait: a silence goes on
    now_ = deadline;
    Event* event = next();
    if (event != nullptr && event->type == Event::Silence) ++at_;
    return Read::Timeout;
}

Connection::Read ScriptedConnection::closed() {
    // The event stays in front, so later reads are closed too; the flag is what makes writes fail.
    hungUp_ = true;
    return Read::Closed;
}

Connection::Read ScriptedConnection::readSome(ServeClock::time_point deadline, size_t most,
                                              std::string& into) {
    Event* event = next();
    if (event != nullptr && event->type == Event::HangUp) return closed();
    if (event == nullptr || event->type != Event::Bytes) return timeOut(deadline);
    const size_t taken = std::min(most, event->bytes.size());
    into.append(event->bytes, 0, taken);
    // With most at 4, "Ann\r\n" loses "Ann\r" and its line feed stays for the next read.
    event->bytes.erase(0, taken);
    return Read::Byte;
}

Connection::Read ScriptedConnection::peekByte(ServeClock::time_point deadline, uint8_t& byte) {
    if (!isSocket()) return Read::Closed;
    Event* event = next();
    if (event != nullptr && event->type == Event::HangUp) return closed();
    if (event == nullptr || event->type != Event::Bytes) return timeOut(deadline);
    // next() never stops at an empty Bytes event, so there is a first byte; it is left unread.
    byte = static_cast<uint8_t>(event->bytes[0]);
    return Read::Byte;
}

bool ScriptedConnection::write(std::string_view bytes) {
    if (hungUp_) return false;
    written_ += bytes;
    writes_.push_back({now_, written_.size()});
    return true;
}

std::chrono::milliseconds ScriptedConnection::whenWritten(const std::string& text) const {
    const size_t found = written_.find(text);
    if (found == std::string::npos) return std::chrono::milliseconds(-1);
    const size_t end = found + text.size();
    for (const Write& write : writes_) {
        // After writes of 3 and 4 bytes the ends are 3 and 7, so text ending at 5 was whole with
        // the second.
        if (write.end >= end) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(write.at - start_);
        }
    }
    return std::chrono::milliseconds(-1);
}

std::string ScriptedConnection::unread() const {
    std::string left;
    for (size_t event = at_; event < script_.size(); ++event) {
        if (script_[event].type == Event::Bytes) left += script_[event].bytes;
    }
    return left;
}

std::chrono::milliseconds ScriptedConnection::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

}  // namespace tarnwell
