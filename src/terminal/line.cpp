#include "terminal/line.h"

#include <string>

#include "supervision/time_limit.h"
#include "errors/exits.h"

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

}  // namespace

void sendRaw(Door& door, std::string_view text) {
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

void sendLine(Door& door, std::string_view text) {
    std::string line(text);
    line += door.controls.cr;
    sendRaw(door, line);
}

std::optional<char> receiveFromLine(Door& door) {
    switch (door.session.commMode) {
        case CommMode::Local:
            return std::nullopt;
        case CommMode::ComDevice: {
            ComChannel& com = door.platform.com;
            if (!com.isOpen()) return std::nullopt;
            if (!withDeviceRetry([&] { return com.hasInput(); })) return std::nullopt;
            return static_cast<char>(withDeviceRetry([&] { return com.readByte(); }));
        }
        case CommMode::Fossil: {
            FossilDriver& fossil = door.platform.fossil;
            const int port = door.session.fossilPort;
            if (fossil.peek(port) == FossilDriver::kNothingWaiting) return std::nullopt;
            return static_cast<char>(fossil.receive(port));
        }
    }
    return std::nullopt;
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
    speed = -1;
}

}  // namespace tarnwell
