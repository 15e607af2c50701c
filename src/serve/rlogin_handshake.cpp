/*
 * Sorts the handshake's bytes into four strings, moving to the next at each zero byte, until the
 * fourth completes it or a bad byte ends it.
 */
#include "serve/rlogin_handshake.h"

namespace tarnwell {

RloginHandshake::State RloginHandshake::fail(const char* why) {
    fault_ = why;
    state_ = State::Malformed;
    return state_;
}

RloginHandshake::State RloginHandshake::take(uint8_t byte) {
    if (state_ != State::Reading) return state_;
    if (byte == 0) {
        if (++index_ == 4) state_ = State::Complete;
        return state_;
    }
    if (index_ == 0) return fail("the rlogin handshake does not begin with a zero byte");
    if (byte < 0x20 || byte == 0x7F) {
        return fail("the rlogin handshake holds a control byte");
    }
    std::string& text = strings_[index_];
    // A string of exactly 256 bytes passes if its zero byte comes next.
    if (text.size() >= kMaxStringLength) {
        return fail("a string of the rlogin handshake is too long");
    }
    text += static_cast<char>(byte);
    return state_;
}

std::string RloginHandshake::terminalType() const {
    const std::string& text = strings_[3];
    // Without a slash, find gives npos and the whole string is returned.
    return text.substr(0, text.find('/'));
}

}  // namespace tarnwell
