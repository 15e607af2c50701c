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
    // Answers that are refused (empty, or with a character a name cannot
    // hold) before the caller is sent away.
    static constexpr int kTries = 3;
    // Bytes taken in all before the caller is sent away: a flood is no name.
    static constexpr size_t kMaxBytes = 4096;

    // `utf8`: the caller's terminal was found to send and show UTF-8; else
    // code page 437. It decides only what the bytes E0h to EFh are (they
    // begin a UTF-8 character, or are the Greek letters of code page 437):
    // every other letter is taken in either form.
    explicit NamePrompt(bool utf8 = false) : utf8_(utf8) {}

    // The question, to send before the first byte is fed.
    static std::string question();

    // Takes the next byte the caller typed and appends to `reply` what goes
    // back:
    // - a character is echoed as it was typed and added, up to
    //   kMaxNameLength characters (a bell beyond them): printable ASCII
    //   (blank to tilde); a letter or sign of code page 437 beyond ASCII (a
    //   byte 80h to AFh, or E0h to EFh from a code page 437 terminal); a
    //   UTF-8 sequence of such a character, of one whose near form is one
    //   (ø, ł), or of a letter the code page lacks altogether (which the
    //   drop file then holds as "?"), echoed once whole;
    // - Backspace or DEL rubs out the last character (BS, blank, BS; twice
    //   each for a wide character);
    // - CR or LF ends the answer (CR LF, CR NUL count once); NUL is dropped;
    // - any other byte (control codes, ESC, box drawing and other signs, a
    //   broken UTF-8 sequence) spoils the answer, which is then refused at
    //   its end, saying what was wrong.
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
    // The first thing that spoiled an answer, for the refusal.
    enum class Fault { None, ControlKey, Sign, Unreadable };

    void takeSequenceByte(uint8_t byte, std::string& reply);
    void endSequence(std::string& reply);
    void addCharacter(const std::string& utf8, std::string_view echo, int width,
                      std::string& reply);
    void spoil(Fault fault, std::string_view sign = {});
    void rubOut(std::string& reply);
    void endAnswer(std::string& reply);
    void refuse(const std::string& why, std::string& reply);

    bool utf8_;
    State state_ = State::Typing;
    std::string typed_;                 // UTF-8
    struct Typed {
        size_t bytes;  // in typed_
        int width;     // columns on the caller's screen
    };
    std::vector<Typed> characters_;
    std::string sequence_;              // a UTF-8 sequence not yet whole
    std::string name_;
    Fault fault_ = Fault::None;
    std::string faultSign_;  // the sign that spoiled it, as typed
    bool afterCr_ = false;
    int refusals_ = 0;
    size_t bytesTaken_ = 0;
};

// The name made plain: blanks trimmed at both ends, runs of blanks inside made
// one. Empty when `text` holds no other character.
std::string plainName(const std::string& text);

// A name as a transport gives it (rlogin's server user name, $USER): as it
// is when it is valid UTF-8, else read as code page 437 (as a board sends
// its caller's name) and given in UTF-8.
std::string nameFromTransport(const std::string& bytes);

// The name a transport gives, as tarnwell-serve takes it: made UTF-8
// (nameFromTransport) and plain (plainName), when it is then one a caller
// may go by (acceptableName); else nothing, and the caller is asked.
std::optional<std::string> transportName(const std::string& bytes);

// Whether `name` (UTF-8) is one a caller may go by: 1 to kMaxNameLength
// characters that the prompt takes from a UTF-8 caller, not beginning or
// ending with a blank, no two blanks
// together (as plainName leaves it). Used for names the connection gives
// (rlogin, SSH), for --guest and for the prompt's answers.
bool acceptableName(const std::string& name);

}  // namespace tarnwell
