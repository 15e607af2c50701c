/*
 * Separates a Telnet byte stream into the caller's data and the commands mixed into it, and builds
 * the replies those commands need. receive runs a state machine one byte at a time; its state
 * lives in the object, so a command split between two calls is still understood. Data passes
 * through takeData, option commands through answer, and subnegotiations are collected until IAC
 * SE. Nothing is sent from here: offer, askTerminalType and receive hand back wire bytes for the
 * sender. Both sides' options are remembered so that a repeated command gets no second reply.
 */
#include "telnet/telnet_filter.h"

namespace tarnwell {

using namespace telnet;

namespace {

// Options the door agrees to when the client sends DO; others get WONT.
bool doorPerforms(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kEcho;
}

// Options the client may switch on by itself. The terminal type is not among them: it is accepted
// only as the answer to askTerminalType.
bool clientMayPerform(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void addCommand(std::string& replies, uint8_t command, uint8_t option) {
    replies += static_cast<char>(kIac);
    replies += static_cast<char>(command);
    replies += static_cast<char>(option);
}

}  // namespace

// Doubles each byte 255, which would otherwise start a command at the other end: the bytes 65 255
// 66 go out as 65 255 255 66.
std::string TelnetFilter::escape(std::string_view data) {
    std::string wire;
    wire.reserve(data.size());
    for (char c : data) {
        wire += c;
        if (static_cast<uint8_t>(c) == kIac) wire += c;
    }
    return wire;
}

// Appends to data and replies without clearing them. The replies are already in wire form and must
// not go through escape, which would double their IAC bytes.
void TelnetFilter::receive(std::string_view bytes, std::string& data, std::string& replies) {
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        switch (state_) {
            case State::Data:
                if (byte == kIac) {
                    state_ = State::Iac;
                } else {
                    takeData(byte, data);
                }
                break;
            case State::Iac:
                if (byte == kIac) {
                    takeData(byte, data);
                    state_ = State::Data;
                } else if (byte >= kWill && byte <= kDont) {
                    // The command is kept until its option byte arrives, perhaps in a later call.
                    command_ = byte;
                    state_ = State::Option;
                } else if (byte == kSb) {
                    subnegotiation_.clear();
                    state_ = State::Subnegotiation;
                } else {
                    state_ = State::Data;  // NOP, GA, AYT, ...: nothing to do
                }
                break;
            case State::Option:
                answer(command_, byte, replies);
                state_ = State::Data;
                break;
            case State::Subnegotiation:
                if (byte == kIac) {
                    state_ = State::SubnegotiationIac;
                } else {
                    takeSubnegotiationByte(byte);
                }
                break;
            case State::SubnegotiationIac:
                // IAC IAC inside is a data byte of the subnegotiation; IAC SE ends it.
                if (byte == kSe) {
                    endSubnegotiation();
                    state_ = State::Data;
                } else {
                    // IAC followed by anything but SE or IAC is dropped along with that byte, and
                    // the subnegotiation goes on.
                    if (byte == kIac) takeSubnegotiationByte(byte);
                    state_ = State::Subnegotiation;
                }
                break;
        }
    }
}

// Makes each line end a single CR: CR LF and CR NUL lose their second byte, and a lone LF becomes
// CR. The flag is a member, so a pair split between two calls is still joined. CR LF LF gives two
// CRs, because the dropped LF clears the flag.
void TelnetFilter::takeData(uint8_t byte, std::string& data) {
    const bool afterCr = afterCr_;
    afterCr_ = byte == '\r';
    if (afterCr && (byte == '\n' || byte == '\0')) return;
    data += static_cast<char>(byte == '\n' ? '\r' : byte);
}

void TelnetFilter::takeSubnegotiationByte(uint8_t byte) {
    // Two bytes for the option and the IS code, then the name. Bytes past the limit are dropped,
    // so a client that never sends SE cannot make the buffer grow without end.
    if (subnegotiation_.size() < 2 + kMaxTerminalTypeLength)
        subnegotiation_ += static_cast<char>(byte);
}

// Only the name asked for is taken: TERMINAL-TYPE IS while the question is
// open. A name with a byte that is not printable ASCII counts as none.
void TelnetFilter::endSubnegotiation() {
    const bool open = terminalTypeAnswer_ == TerminalTypeAnswer::Awaited ||
                      terminalTypeAnswer_ == TerminalTypeAnswer::Willing;
    if (!open || subnegotiation_.size() < 2 ||
        static_cast<uint8_t>(subnegotiation_[0]) != kTerminalType ||
        static_cast<uint8_t>(subnegotiation_[1]) != kIs) {
        return;
    }
    // Set before the name is checked, so an unusable name also closes the question and a later one
    // is ignored.
    terminalTypeAnswer_ = TerminalTypeAnswer::Given;
    const std::string name = subnegotiation_.substr(2);
    for (char c : name) {
        // A space is refused too. Bytes above 127 fail whether char is signed or not: they are
        // either negative or greater than 0x7E.
        if (c < 0x21 || c > 0x7E) return;
    }
    terminalType_ = name;
}

// Gives the request once; later calls return an empty string, whatever the client answered.
std::string TelnetFilter::askTerminalType() {
    std::string wire;
    if (terminalTypeAnswer_ != TerminalTypeAnswer::NotAsked) return wire;
    terminalTypeAnswer_ = TerminalTypeAnswer::Awaited;
    addCommand(wire, kDo, kTerminalType);
    return wire;
}

std::string TelnetFilter::offer(uint8_t option) {
    std::string wire;
    // Nothing is sent while the option is on or an earlier offer is unanswered. After a DONT both
    // flags are false, so it can be offered again.
    if (doorWill_[option] || doorOffered_[option]) return wire;
    doorOffered_[option] = true;
    addCommand(wire, kWill, option);
    return wire;
}

// Replies only when an option changes or is refused; answering mere confirmations could keep both
// ends replying forever.
void TelnetFilter::answer(uint8_t command, uint8_t option, std::string& replies) {
    // The answer to an offer settles the option without a reply.
    if ((command == kDo || command == kDont) && doorOffered_[option]) {
        // After our WILL ECHO, a DO ECHO switches the option on and a DONT leaves it off. The
        // offer is closed first, so a later DONT counts as a new request and gets its WONT.
        doorOffered_[option] = false;
        doorWill_[option] = command == kDo;
        return;
    }
    // So does the answer to the question for the terminal type; a WILL is
    // followed by the request for the name.
    if ((command == kWill || command == kWont) && option == kTerminalType &&
        terminalTypeAnswer_ == TerminalTypeAnswer::Awaited) {
        if (command == kWont) {
            terminalTypeAnswer_ = TerminalTypeAnswer::Refused;
            return;
        }
        terminalTypeAnswer_ = TerminalTypeAnswer::Willing;
        // Recorded so that a repeated WILL finds the option on and is not refused with DONT below.
        clientWill_[option] = true;
        replies += static_cast<char>(kIac);
        replies += static_cast<char>(kSb);
        replies += static_cast<char>(kTerminalType);
        replies += static_cast<char>(kSend);
        replies += static_cast<char>(kIac);
        replies += static_cast<char>(kSe);
        return;
    }
    switch (command) {
        case kDo:
            if (doorWill_[option]) return;
            if (doorPerforms(option)) {
                doorWill_[option] = true;
                addCommand(replies, kWill, option);
            } else {
                addCommand(replies, kWont, option);
            }
            return;
        case kDont:
            if (!doorWill_[option]) return;
            doorWill_[option] = false;
            addCommand(replies, kWont, option);
            return;
        case kWill:
            if (clientWill_[option]) return;
            if (clientMayPerform(option)) {
                clientWill_[option] = true;
                addCommand(replies, kDo, option);
            } else {
                addCommand(replies, kDont, option);
            }
            return;
        case kWont:
            if (option == kTerminalType && terminalTypeAnswer_ == TerminalTypeAnswer::Willing) {
                // The client withdrew before giving its name, so a name that still arrives is
                // ignored.
                terminalTypeAnswer_ = TerminalTypeAnswer::Refused;
            }
            if (!clientWill_[option]) return;
            clientWill_[option] = false;
            addCommand(replies, kDont, option);
            return;
    }
}

}  // namespace tarnwell
