/*
 * Decodes raw telnet bytes one at a time with a state machine, splitting them into caller data and
 * negotiation replies. receive() passes data bytes to takeData(), which evens out line ends, and
 * each finished command and option pair to answer(). offer() and answer() share the per-option
 * tables, so an answer is recognized only by the filter that made the offer. The state lasts
 * between calls, so input must arrive in order; escape() is static and keeps none.
 */
#include "platform/telnet_filter.h"

namespace tarnwell {

using namespace telnet;

namespace {

bool doorPerforms(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kEcho;
}

bool clientMayPerform(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void addCommand(std::string& replies, uint8_t command, uint8_t option) {
    replies += static_cast<char>(kIac);
    replies += static_cast<char>(command);
    replies += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::escape(std::string_view data) {
    std::string wire;
    wire.reserve(data.size());
    for (char c : data) {
        wire += c;
        // A lone FFh would read as the start of a command: 41 FF 42 goes out as 41 FF FF 42.
        if (static_cast<uint8_t>(c) == kIac) wire += c;
    }
    return wire;
}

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
                    // The four verbs are 251 to 254 in a row, so the range test catches them all.
                    // The verb is kept in a member because its option byte may come in a later
                    // call.
                    command_ = byte;
                    state_ = State::Option;
                } else if (byte == kSb) {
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
                if (byte == kIac) state_ = State::SubnegotiationIac;
                break;
            case State::SubnegotiationIac:
                // IAC IAC inside is a data byte of the subnegotiation; IAC SE ends it.
                state_ = byte == kSe ? State::Data : State::Subnegotiation;
                break;
        }
    }
}

void TelnetFilter::takeData(uint8_t byte, std::string& data) {
    const bool afterCr = afterCr_;
    // The mark is renewed before a byte is dropped, so one CR swallows one byte at most: CR LF LF
    // gives two CRs. Commands bypass this method, so one between CR and LF leaves the mark
    // standing.
    afterCr_ = byte == '\r';
    if (afterCr && (byte == '\n' || byte == '\0')) return;
    data += static_cast<char>(byte == '\n' ? '\r' : byte);
}

std::string TelnetFilter::offer(uint8_t option) {
    std::string wire;
    if (doorWill_[option] || doorOffered_[option]) return wire;
    doorOffered_[option] = true;
    addCommand(wire, kWill, option);
    return wire;
}

void TelnetFilter::answer(uint8_t command, uint8_t option, std::string& replies) {
    // The answer to an offer settles the option without a reply.
    if ((command == kDo || command == kDont) && doorOffered_[option]) {
        // After offer(1), DO 1 turns the option on here; falling through to the switch would send
        // a second WILL.
        doorOffered_[option] = false;
        doorWill_[option] = command == kDo;
        return;
    }
    switch (command) {
        case kDo:
            if (doorWill_[option]) return;
            if (doorPerforms(option)) {
                doorWill_[option] = true;
                addCommand(replies, kWill, option);
            } else {
                // A refusal changes no table, so a repeated DO is refused again.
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
            if (!clientWill_[option]) return;
            clientWill_[option] = false;
            addCommand(replies, kDont, option);
            return;
    }
}

}  // namespace tarnwell
