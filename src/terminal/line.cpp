#include "terminal/line.h"

#include <string>

#include "common/cp437.h"
#include "errors/exits.h"
#include "supervision/time_limit.h"

namespace tarnwell {

namespace {

constexpr int kDeviceRetries = 10;

// Runs a device operation, starting it again after a device I/O error (57);
// after kDeviceRetries failures the error goes on to the trap.
template <typename Operation>
auto withDeviceRetry(Operation operation) {
    for (int attempt = 1;; ++attempt) {
        try {
            return operation();
        } catch (const RunTimeError& error) {
            if (error.code() != ErrorCode::DeviceIoError || attempt >= kDeviceRetries) throw;
        }
    }
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
size_t utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t utf8Decode(std::string_view sequence) {
    const auto lead = static_cast<uint8_t>(sequence[0]);
    char32_t code = lead & (0x7F >> sequence.size());
    for (size_t i = 1; i < sequence.size(); ++i) {
        code = code << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3F);
    }
    return code;
}

// Takes one byte from a UTF-8 caller; gives the code page 437 character once
// a character is complete. A character code page 437 lacks, and a broken
// sequence, give "?".
std::optional<char> fromUtf8(Door& door, uint8_t byte) {
    std::string& pending = door.input.utf8Pending;
    if ((byte & 0xC0) != 0x80) {
        const bool cutShort = !pending.empty();
        pending.clear();
        if (byte < 0x80) return static_cast<char>(byte);  // a sequence it cuts short is dropped
        if (utf8Length(byte) == 0) return '?';
        pending = static_cast<char>(byte);
        if (cutShort) return '?';
        return std::nullopt;
    }
    if (pending.empty()) return '?';  // a stray continuation byte
    pending += static_cast<char>(byte);
    if (pending.size() < utf8Length(static_cast<uint8_t>(pending[0]))) return std::nullopt;
    const auto cp437 = unicodeToCp437(utf8Decode(pending));
    pending.clear();
    return cp437 ? static_cast<char>(*cp437) : '?';
}

std::optional<uint8_t> receiveByte(Door& door) {
    switch (door.session.commMode) {
        case CommMode::Local:
            return std::nullopt;
        case CommMode::ComDevice: {
            ComChannel& com = door.platform.com;
            if (!com.isOpen()) return std::nullopt;
            if (!withDeviceRetry([&] { return com.hasInput(); })) return std::nullopt;
            return withDeviceRetry([&] { return com.readByte(); });
        }
        case CommMode::Fossil: {
            FossilDriver& fossil = door.platform.fossil;
            const int port = door.session.fossilPort;
            if (fossil.peek(port) == FossilDriver::kNothingWaiting) return std::nullopt;
            return fossil.receive(port);
        }
    }
    return std::nullopt;
}

void sendBytes(Door& door, std::string_view text) {
    switch (door.session.commMode) {
        case CommMode::Local:
            return;
        case CommMode::ComDevice:
            if (!door.platform.com.isOpen()) return;
            withDeviceRetry([&] { door.platform.com.write(text); });
            return;
        case CommMode::Fossil:
            withDeviceRetry(
                [&] { door.platform.fossil.writeBlock(door.session.fossilPort, text); });
            checkCarrier(door);
            afterOutput(door);
            return;
    }
}

}  // namespace

void sendRaw(Door& door, std::string_view text) {
    if (door.session.utf8Caller && door.session.commMode != CommMode::Local) {
        sendBytes(door, cp437ToUtf8(text));  // escape sequences are ASCII: they pass unchanged
    } else {
        sendBytes(door, text);
    }
}

void sendLine(Door& door, std::string_view text) {
    std::string line(text);
    line += door.controls.cr;
    sendRaw(door, line);
}

std::optional<char> receiveFromLine(Door& door) {
    for (;;) {
        const auto byte = receiveByte(door);
        if (!byte) return std::nullopt;
        if (!door.session.utf8Caller) return static_cast<char>(*byte);
        if (const auto c = fromUtf8(door, *byte)) return c;
    }
}

void closeLine(Door& door) {
    if (door.session.commMode == CommMode::ComDevice) door.platform.com.close();
}

void fossilSetLine(Door& door, int32_t& speed, int parity, int stopBits, int wordLength) {
    static constexpr struct {
        int32_t speed;
        int code;
    } kSpeedCodes[] = {{300, 2},  {600, 3},  {1200, 4},  {2400, 5},
                       {4800, 6}, {9600, 7}, {19200, 0}, {38400, 1}};
    for (const auto& entry : kSpeedCodes) {
        if (entry.speed == speed) {
            const int code = entry.code << 5 | (parity & 3) << 3 | (stopBits & 1) << 2 |
                             (wordLength & 3);
            door.platform.fossil.setLine(door.session.fossilPort, static_cast<uint8_t>(code));
            return;
        }
    }
    if (speed <= 0) {
        speed = -1;
        return;
    }
    // Any other rate goes through the extended line control (1Eh), which
    // takes the same format in its own parity codes.
    static constexpr uint8_t kExtendedParity[4] = {0, 1, 0, 2};  // none, odd, none, even
    door.platform.fossil.extendedLineControl(
        door.session.fossilPort,
        {false, kExtendedParity[parity & 3], static_cast<uint8_t>(stopBits & 1),
         static_cast<uint8_t>(wordLength & 3), speed});
}

}  // namespace tarnwell
