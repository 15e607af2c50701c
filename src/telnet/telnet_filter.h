// Telnet (RFC 854) on the caller's socket, as a pure filter so that it can be
// tested and fuzzed on its own: data out with IAC doubled; data in with the
// commands, option negotiations and subnegotiations taken out, and the
// client's option requests answered.
//
// The telnet folder: the protocol alone, shared by the door's socket line and
// tarnwell-serve; it knows no transport. It may use common only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

namespace telnet {
constexpr uint8_t kSe = 240;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kIac = 255;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kTerminalType = 24;  // RFC 1091
constexpr uint8_t kIs = 0;             // TERMINAL-TYPE IS name
constexpr uint8_t kSend = 1;           // TERMINAL-TYPE SEND
}  // namespace telnet

class TelnetFilter {
public:
    // The data as it goes on the wire: each FFh doubled.
    static std::string escape(std::string_view data);

    // Takes the next bytes received, in any pieces (a command may be split
    // across calls). Appends the caller's data to `data`: IAC IAC is one FFh;
    // IAC and a command byte, IAC WILL/WONT/DO/DONT and an option, and
    // IAC SB ... IAC SE are removed. Enter in any of its forms (CR LF, CR NUL,
    // CR alone, LF alone) becomes one CR, given out as soon as the CR comes.
    // Appends to `replies` what must be sent back:
    // - DO BINARY, DO SUPPRESS-GO-AHEAD, DO ECHO: WILL (the door does echo);
    // - WILL BINARY, WILL SUPPRESS-GO-AHEAD: DO;
    // - any other DO: WONT; any other WILL: DONT;
    // - DONT or WONT of an option in force: WONT or DONT, and it is off.
    // A request for the state an option already has is not answered, so that
    // what the board agreed before the door started is not negotiated again
    // and two answering sides never loop.
    void receive(std::string_view bytes, std::string& data, std::string& replies);

    // IAC WILL `option`: the bytes that offer the client an option the door
    // performs (echo, suppress-go-ahead), for a side that speaks first. The
    // client's DO or DONT in answer settles it and is not answered again.
    std::string offer(uint8_t option);
    // Whether an offer still waits for the client's answer.
    bool offerPending(uint8_t option) const { return doorOffered_[option]; }
    // Whether the bytes taken so far end between commands, so that the next
    // byte begins data or a new command.
    bool betweenCommands() const { return state_ == State::Data; }

    // The longest terminal type kept (RFC 1091 allows 40 characters).
    static constexpr size_t kMaxTerminalTypeLength = 40;
    // IAC DO TERMINAL-TYPE: asks the client for its terminal type, once
    // (empty when asked before). The client's WILL in answer is answered
    // with IAC SB TERMINAL-TYPE SEND IAC SE, and the name it sends back
    // (IAC SB TERMINAL-TYPE IS name IAC SE) is kept; its WONT settles the
    // question. Neither is answered otherwise.
    std::string askTerminalType();
    enum class TerminalTypeAnswer {
        NotAsked,
        Awaited,  // asked, nothing heard yet
        Willing,  // WILL heard, the name not yet
        Refused,  // WONT
        Given,    // the name came (empty when it was no printable text)
    };
    TerminalTypeAnswer terminalTypeAnswer() const { return terminalTypeAnswer_; }
    // The name the client gave, at most kMaxTerminalTypeLength printable
    // ASCII bytes as sent; empty until then.
    const std::string& terminalType() const { return terminalType_; }

private:
    enum class State { Data, Iac, Option, Subnegotiation, SubnegotiationIac };
    void answer(uint8_t command, uint8_t option, std::string& replies);
    void takeData(uint8_t byte, std::string& data);
    void takeSubnegotiationByte(uint8_t byte);
    void endSubnegotiation();

    State state_ = State::Data;
    uint8_t command_ = 0;   // WILL/WONT/DO/DONT waiting for its option byte
    bool afterCr_ = false;  // the last data byte was a CR: LF or NUL after it is dropped
    std::array<bool, 256> doorWill_{};    // options the door has agreed to perform
    std::array<bool, 256> doorOffered_{};  // options offered, the client's answer awaited
    std::array<bool, 256> clientWill_{};  // options the client performs with our agreement
    TerminalTypeAnswer terminalTypeAnswer_ = TerminalTypeAnswer::NotAsked;
    std::string terminalType_;
    // The bytes of the subnegotiation under way, up to a bound: enough for
    // TERMINAL-TYPE IS and the longest name kept.
    std::string subnegotiation_;
};

}  // namespace tarnwell
