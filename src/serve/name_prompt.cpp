#include "serve/name_prompt.h"

namespace tarnwell {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kBell = 7;

bool printable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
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
    if (afterCr && (byte == '\n' || byte == 0)) return state_;
    if (byte == 0) return state_;
    if (byte == '\r' || byte == '\n') {
        endAnswer(reply);
    } else if (byte == kBackspace || byte == kDelete) {
        if (!typed_.empty()) {
            typed_.pop_back();
            reply += "\b \b";
        }
    } else if (!printable(byte)) {
        spoiled_ = true;
    } else if (typed_.size() >= kMaxNameLength) {
        reply += static_cast<char>(kBell);
    } else {
        typed_ += static_cast<char>(byte);
        reply += static_cast<char>(byte);
    }
    return state_;
}

void NamePrompt::endAnswer(std::string& reply) {
    reply += "\r\n";
    const std::string name = plainName(typed_);
    const bool spoiled = spoiled_;
    typed_.clear();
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
    if (name.empty() || name.size() > NamePrompt::kMaxNameLength) return false;
    for (char c : name) {
        if (!printable(static_cast<uint8_t>(c))) return false;
    }
    return plainName(name) == name;
}

}  // namespace tarnwell
