// The question tarnwell-serve asks a caller whom the connection does not
// name, before the door starts. A pure line editor, fed the caller's bytes
// one at a time (after telnet is taken out), so that it can be tested and
// fuzzed on its own: it gives back what to send (the echo, messages, the
// question again) and, once the caller has answered, the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

class NamePrompt {
public:
    enum class State { Typing, Named, Refused };

    // Characters, not bytes.
    static constexpr size_t kMaxNameLength = 30;
    // Answers that are refused (empty, or with a character the door cannot
    // show) before the caller is sent away.
    static constexpr int kTries = 3;
    // Bytes taken in all before the caller is sent away: a flood is no name.
    static constexpr size_t kMaxBytes = 4096;

    // `utf8`: the caller's terminal sends and shows UTF-8; else code page 437.
    explicit NamePrompt(bool utf8 = false) : utf8_(utf8) {}

    // The question, to send before the first byte is fed.
    static std::string question();

    // Takes the next byte the caller typed and appends to `reply` what goes
    // back:
    // - a character is echoed and added, up to kMaxNameLength characters (a
    //   bell beyond them): printable ASCII (blank to tilde), and the letters
    //   and signs of code page 437 beyond ASCII (80h to AFh, E0h to EFh: a
    //   byte from a code page 437 caller; from a UTF-8 caller a UTF-8
    //   sequence of such a character or of one whose near form is one,
    //   echoed once whole);
    // - Backspace or DEL rubs out the last character (BS, blank, BS);
    // - CR or LF ends the answer (CR LF, CR NUL count once); NUL is dropped;
    // - any other byte (control codes, ESC, box drawing, a broken UTF-8
    //   sequence) spoils the answer, which is then refused at its end.
    // An answer is the typed text with blanks trimmed at both ends and each
    // run of blanks inside made one. Empty or spoiled, it is refused with
    // a message and the question again; after kTries refusals, or kMaxBytes
    // bytes, the state is Refused (and the reply says goodbye). Bytes fed
    // after Named or Refused are ignored.
    State take(uint8_t byte, std::string& reply);

    State state() const { return state_; }
    // The caller's name, once Named, in UTF-8 (plain ASCII when the caller
    // typed only that).
    const std::string& name() const { return name_; }
    // Whether the last byte taken was CR: an LF or NUL right after it belongs
    // to the same Enter.
    bool endedByCr() const { return afterCr_; }

private:
    void takeUtf8Byte(uint8_t byte, std::string& reply);
    void addCharacter(const std::string& utf8, std::string_view echo, std::string& reply);
    void rubOut(std::string& reply);
    void endAnswer(std::string& reply);
    void refuse(const char* why, std::string& reply);

    bool utf8_;
    State state_ = State::Typing;
    std::string typed_;                 // UTF-8
    std::vector<size_t> characters_;    // the byte length of each typed character
    std::string sequence_;              // a UTF-8 sequence not yet whole
    std::string name_;
    bool spoiled_ = false;
    bool afterCr_ = false;
    int refusals_ = 0;
    size_t bytesTaken_ = 0;
};

// The name made plain: blanks trimmed at both ends, runs of blanks inside made
// one. Empty when `text` holds no other character.
std::string plainName(const std::string& text);

// Whether `name` (UTF-8) is one a caller may go by: 1 to kMaxNameLength
// characters that the prompt takes from a UTF-8 caller, not beginning or
// ending with a blank, no two blanks
// together (as plainName leaves it). Used for names the connection gives
// (rlogin, SSH), for --guest and for the prompt's answers.
bool acceptableName(const std::string& name);

}  // namespace tarnwell
