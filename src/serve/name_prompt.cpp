#include "serve/name_prompt.h"

#include "common/cp437.h"

namespace tarnwell {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kBell = 7;

bool printable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// The length of the UTF-8 sequence a byte above 127 begins; 0 for a byte
// that begins none (a continuation byte, C0, C1, F5h and above).
size_t sequenceLength(uint8_t lead) {
    return lead < 0x80 ? 0 : utf8SequenceLength(lead);
}

// The code page 437 bytes a name may hold beyond ASCII: the accented
// letters and signs (80h to AFh: Ç ü é ... ¿ ½ ¡ « ») and the Greek letters
// and signs (E0h to EFh: α ß Γ π ...), not the box drawing and shading
// between them nor the mathematical signs after.
bool nameByte(uint8_t byte) {
    return printable(byte) || (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xEF);
}

// Whether one whole UTF-8 sequence of two to four bytes is a character a
// name may hold: valid UTF-8 (no overlong form, no surrogate) whose code
// page 437 form, or near form, is made of name bytes.
bool nameCharacter(std::string_view sequence) {
    const auto lead = static_cast<uint8_t>(sequence[0]);
    if (sequence.size() == 2 && lead == 0xC2 && static_cast<uint8_t>(sequence[1]) < 0xA0) {
        return false;  // U+0080 to U+009F, the C1 controls
    }
    std::string cp437;
    uint64_t replaced = 0;
    std::string problem;
    if (!utf8ToCp437(sequence, true, cp437, replaced, problem) || cp437.empty()) return false;
    if (cp437.find('?') != std::string::npos) return false;  // no near form either
    for (char c : cp437) {
        if (!nameByte(static_cast<uint8_t>(c))) return false;
    }
    return true;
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
        if (byte >= 0x80 && byte <= 0xBF) {
            takeUtf8Byte(byte, reply);
            return state_;
        }
        sequence_.clear();  // cut short: the answer is spoiled, the byte taken as it is
        spoiled_ = true;
    }
    if (afterCr && (byte == '\n' || byte == 0)) return state_;
    if (byte == 0) return state_;
    if (byte == '\r' || byte == '\n') {
        endAnswer(reply);
    } else if (byte == kBackspace || byte == kDelete) {
        rubOut(reply);
    } else if (printable(byte)) {
        addCharacter(std::string(1, static_cast<char>(byte)), std::string(1, static_cast<char>(byte)),
                     reply);
    } else if (byte >= 0x80 && utf8_) {
        takeUtf8Byte(byte, reply);
    } else if (nameByte(byte)) {
        const char echo = static_cast<char>(byte);
        addCharacter(utf8Encode(kCp437ToUnicode[byte]), std::string_view(&echo, 1), reply);
    } else {
        spoiled_ = true;
    }
    return state_;
}

void NamePrompt::takeUtf8Byte(uint8_t byte, std::string& reply) {
    if (sequence_.empty() && sequenceLength(byte) == 0) {
        spoiled_ = true;
        return;
    }
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() < sequenceLength(static_cast<uint8_t>(sequence_[0]))) return;
    const std::string sequence = sequence_;
    sequence_.clear();
    if (!nameCharacter(sequence)) {
        spoiled_ = true;
        return;
    }
    addCharacter(sequence, sequence, reply);
}

void NamePrompt::addCharacter(const std::string& utf8, std::string_view echo, std::string& reply) {
    if (characters_.size() >= kMaxNameLength) {
        reply += static_cast<char>(kBell);
        return;
    }
    typed_ += utf8;
    characters_.push_back(utf8.size());
    reply += echo;
}

void NamePrompt::rubOut(std::string& reply) {
    if (characters_.empty()) return;
    typed_.resize(typed_.size() - characters_.back());
    characters_.pop_back();
    reply += "\b \b";
}

void NamePrompt::endAnswer(std::string& reply) {
    reply += "\r\n";
    const std::string name = plainName(typed_);
    const bool spoiled = spoiled_;
    typed_.clear();
    characters_.clear();
    spoiled_ = false;
    if (spoiled) {
        refuse("Please use letters, digits and punctuation only.", reply);
    } else if (name.empty()) {
        refuse("A name, please.", reply);
    } else {
        name_ = name;
        state_ = State::Named;
    }
}

void NamePrompt::refuse(const char* why, std::string& reply) {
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

bool acceptableName(const std::string& name) {
    if (name.empty() || plainName(name) != name) return false;
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++characters) {
        const auto byte = static_cast<uint8_t>(name[at]);
        if (printable(byte)) {
            ++at;
            continue;
        }
        const size_t length = sequenceLength(byte);
        if (length == 0 || at + length > name.size()) return false;
        const std::string_view sequence(name.data() + at, length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<uint8_t>(sequence[i]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        if (!nameCharacter(sequence)) return false;
        at += length;
    }
    return characters <= NamePrompt::kMaxNameLength;
}

}  // namespace tarnwell
