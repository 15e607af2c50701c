#include "serve/name_prompt.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include "common/cp437.h"

namespace tarnwell {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kBell = 7;

bool printable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

bool continuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The code page 437 bytes a name may hold beyond ASCII: the accented
// letters and signs (80h to AFh: Ç ü é ... ¿ ½ ¡ « ») and the Greek letters
// and signs (E0h to EFh: α ß Γ π ...), not the box drawing and shading
// between them nor the mathematical signs after.
bool nameByte(uint8_t byte) {
    return printable(byte) || (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xEF);
}

// Letters and screen widths of characters beyond code page 437, as the C
// library's C.UTF-8 locale classes them, for this thread alone: the
// program's own locale is left as it is. Without that locale no such
// character is a letter.
class UnicodeClasses {
public:
    UnicodeClasses() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {}
    ~UnicodeClasses() {
        if (locale_ != locale_t(0)) freelocale(locale_);
    }
    UnicodeClasses(const UnicodeClasses&) = delete;
    UnicodeClasses& operator=(const UnicodeClasses&) = delete;

    bool letter(char32_t point) const {
        return locale_ != locale_t(0) && iswalpha_l(static_cast<wint_t>(point), locale_) != 0;
    }
    int width(char32_t point) const {
        if (locale_ == locale_t(0)) return 1;
        const locale_t previous = uselocale(locale_);
        const int columns = wcwidth(static_cast<wchar_t>(point));
        uselocale(previous);
        return columns;
    }

private:
    locale_t locale_;
};

const UnicodeClasses& unicodeClasses() {
    static const UnicodeClasses classes;
    return classes;
}

// What one whole UTF-8 sequence of two to four bytes is to a name.
struct Judgement {
    enum Kind { Letter, Sign, ControlKey, Unreadable } kind;
    int width = 1;  // for a Letter
};

// A letter when its code page 437 form, or near form, is made of name
// bytes, or when the code page has neither and it is a letter at all (the
// drop file then holds "?" for it); a sign otherwise. Not valid UTF-8 (an
// overlong form, a surrogate) is unreadable; U+0080 to U+009F are control
// codes.
Judgement judgeSequence(std::string_view sequence) {
    const std::optional<Utf8Character> character = decodeUtf8(sequence);
    if (!character || character->length != sequence.size()) return {Judgement::Unreadable};
    const char32_t point = character->codePoint;
    if (point < 0xA0) return {Judgement::ControlKey};
    std::string cp437;
    uint64_t replaced = 0;
    std::string problem;
    if (utf8ToCp437(sequence, true, cp437, replaced, problem) && !cp437.empty() &&
        cp437.find('?') == std::string::npos) {
        for (char c : cp437) {
            if (!nameByte(static_cast<uint8_t>(c))) return {Judgement::Sign};
        }
        return {Judgement::Letter, 1};
    }
    const int width = unicodeClasses().width(point);
    if (unicodeClasses().letter(point) && width > 0) return {Judgement::Letter, width};
    return {Judgement::Sign};
}

}  // namespace

std::string NamePrompt::question() {
    return "What is your name? ";
}

NamePrompt::State NamePrompt::take(uint8_t byte, std::string& reply) {
    if (state_ != State::Typing) return state_;
    const bool afterCr = afterCr_;
    afterCr_ = byte == '\r';
    if (++bytesTaken_ > kMaxBytes) {
        refusals_ = kTries;
        refuse("That is too much typing for a name.", reply);
        return state_;
    }
    if (!sequence_.empty()) {
        if (continuation(byte)) {
            takeSequenceByte(byte, reply);
            return state_;
        }
        // Cut short: from a UTF-8 terminal that is no character; from a code
        // page 437 one the lead byte was box drawing or a sign. The byte
        // that cut it is taken as it is.
        if (utf8_) {
            spoil(Fault::Unreadable);
        } else {
            spoil(Fault::Sign, sequence_.substr(0, 1));
        }
        sequence_.clear();
    }
    if (afterCr && (byte == '\n' || byte == 0)) return state_;
    if (byte == 0) return state_;
    if (byte == '\r' || byte == '\n') {
        endAnswer(reply);
    } else if (byte == kBackspace || byte == kDelete) {
        rubOut(reply);
    } else if (printable(byte)) {
        const std::string character(1, static_cast<char>(byte));
        addCharacter(character, character, 1, reply);
    } else if (byte < 0x20) {
        spoil(Fault::ControlKey);
    } else if (utf8SequenceLength(byte) >= 2 && (utf8_ || byte < 0xE0 || byte > 0xEF)) {
        sequence_ = static_cast<char>(byte);
    } else if (nameByte(byte)) {
        const char echo = static_cast<char>(byte);
        addCharacter(utf8Encode(kCp437ToUnicode[byte]), std::string_view(&echo, 1), 1, reply);
    } else if (utf8_ || byte == 0xFF) {
        spoil(Fault::Unreadable);
    } else {
        spoil(Fault::Sign, std::string(1, static_cast<char>(byte)));
    }
    return state_;
}

void NamePrompt::takeSequenceByte(uint8_t byte, std::string& reply) {
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() < utf8SequenceLength(static_cast<uint8_t>(sequence_[0]))) return;
    endSequence(reply);
}

void NamePrompt::endSequence(std::string& reply) {
    const std::string sequence = sequence_;
    sequence_.clear();
    const Judgement judgement = judgeSequence(sequence);
    switch (judgement.kind) {
        case Judgement::Letter:
            addCharacter(sequence, sequence, judgement.width, reply);
            return;
        case Judgement::Sign:
            spoil(Fault::Sign, sequence);
            return;
        case Judgement::ControlKey:
            spoil(Fault::ControlKey);
            return;
        case Judgement::Unreadable:
            spoil(Fault::Unreadable);
            return;
    }
}

void NamePrompt::addCharacter(const std::string& utf8, std::string_view echo, int width,
                              std::string& reply) {
    if (characters_.size() >= kMaxNameLength) {
        reply += static_cast<char>(kBell);
        return;
    }
    typed_ += utf8;
    characters_.push_back(Typed{utf8.size(), width});
    reply += echo;
}

void NamePrompt::spoil(Fault fault, std::string_view sign) {
    if (fault_ != Fault::None) return;
    fault_ = fault;
    faultSign_ = sign;
}

void NamePrompt::rubOut(std::string& reply) {
    if (characters_.empty()) return;
    typed_.resize(typed_.size() - characters_.back().bytes);
    for (int column = 0; column < characters_.back().width; ++column) reply += "\b \b";
    characters_.pop_back();
}

void NamePrompt::endAnswer(std::string& reply) {
    reply += "\r\n";
    const std::string name = plainName(typed_);
    const Fault fault = fault_;
    typed_.clear();
    characters_.clear();
    fault_ = Fault::None;
    switch (fault) {
        case Fault::ControlKey:
            refuse("Arrow keys and other control keys cannot be part of a name.", reply);
            return;
        case Fault::Sign:
            refuse("\"" + faultSign_ + "\" cannot be part of a name: please use letters, digits " +
                       "and punctuation.",
                   reply);
            return;
        case Fault::Unreadable:
            refuse(
                "Part of that could not be read as letters: please check your terminal's "
                "character set.",
                reply);
            return;
        case Fault::None:
            break;
    }
    if (name.empty()) {
        refuse("A name, please.", reply);
    } else {
        name_ = name;
        state_ = State::Named;
    }
}

void NamePrompt::refuse(const std::string& why, std::string& reply) {
    reply += why;
    reply += "\r\n";
    if (++refusals_ >= kTries) {
        reply += "Goodbye.\r\n";
        state_ = State::Refused;
        return;
    }
    reply += question();
}

std::string plainName(const std::string& text) {
    std::string name;
    bool blank = false;
    for (char c : text) {
        if (c == ' ') {
            blank = !name.empty();
            continue;
        }
        if (blank) name += ' ';
        blank = false;
        name += c;
    }
    return name;
}

std::string nameFromTransport(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const std::optional<Utf8Character> character =
            decodeUtf8(std::string_view(bytes).substr(at));
        if (!character) return cp437ToUtf8(bytes);
        at += character->length;
    }
    return bytes;
}

std::optional<std::string> transportName(const std::string& bytes) {
    std::string name = plainName(nameFromTransport(bytes));
    if (!acceptableName(name)) return std::nullopt;
    return name;
}

bool acceptableName(const std::string& name) {
    if (name.empty() || plainName(name) != name) return false;
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++characters) {
        const auto byte = static_cast<uint8_t>(name[at]);
        if (printable(byte)) {
            ++at;
            continue;
        }
        const std::optional<Utf8Character> character =
            decodeUtf8(std::string_view(name).substr(at));
        if (!character || character->length < 2) return false;
        if (judgeSequence(std::string_view(name).substr(at, character->length)).kind !=
            Judgement::Letter) {
            return false;
        }
        at += character->length;
    }
    return characters <= NamePrompt::kMaxNameLength;
}

}  // namespace tarnwell
