// The question tarnwell-serve asks a caller whom the connection does not
// name, before the door starts. A pure line editor, fed the caller's bytes
// one at a time (after telnet is taken out), so that it can be tested and
// fuzzed on its own: it gives back what to send (the echo, messages, the
// question again) and, once the caller has answered, the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwell {

class NamePrompt {
public:
    enum class State { Typing, Named, Refused };

    static constexpr size_t kMaxNameLength = 30;
    // Answers that are refused (empty, or with a byte that is not printable
    // ASCII) before the caller is sent away.
    static constexpr int kTries = 3;
    // Bytes taken in all before the caller is sent away: a flood is no name.
    static constexpr size_t kMaxBytes = 4096;

    // The question, to send before the first byte is fed.
    static std::string question();

    // Takes the next byte the caller typed and appends to `reply` what goes
    // back:
    // - printable ASCII (blank to tilde) is echoed and added, up to
    //   kMaxNameLength (a bell beyond it);
    // - Backspace or DEL rubs out the last character (BS, blank, BS);
    // - CR or LF ends the answer (CR LF, CR NUL count once); NUL is dropped;
    // - any other byte (control codes, ESC, bytes of 80h and above) spoils the
    //   answer, which is then refused at its end.
    // An answer is the typed text with blanks trimmed at both ends and each
    // run of blanks inside made one blank. Empty or spoiled, it is refused with
    // a message and the question again; after kTries refusals, or kMaxBytes
    // bytes, the state is Refused (and the reply says goodbye). Bytes fed
    // after Named or Refused are ignored.
    State take(uint8_t byte, std::string& reply);

    State state() const { return state_; }
    // The caller's name, once Named.
    const std::string& name() const { return name_; }
    // Whether the last byte taken was CR: an LF or NUL right after it belongs
    // to the same Enter.
    bool endedByCr() const { return afterCr_; }

private:
    void endAnswer(std::string& reply);
    void refuse(const char* why, std::string& reply);

    State state_ = State::Typing;
    std::string typed_;
    std::string name_;
    bool spoiled_ = false;
    bool afterCr_ = false;
    int refusals_ = 0;
    size_t bytesTaken_ = 0;
};

// The name made plain: blanks trimmed at both ends, runs of blanks inside made
// one. Empty when `text` holds no other character.
std::string plainName(const std::string& text);

// Whether `name` is one a caller may go by: 1 to kMaxNameLength bytes of
// printable ASCII, not beginning or ending with a blank, no two blanks
// together (as plainName leaves it). Used for names the connection gives
// (rlogin, SSH) and for --guest.
bool acceptableName(const std::string& name);

}  // namespace tarnwell
