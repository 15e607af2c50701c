#include "terminal/caller_lines.h"

#include <memory>

#include "terminal/utf8_line.h"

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

// ComDevice mode: the COM channel carries the bytes, the UART's modem
// registers tell the carrier and hold DTR.
class ComDeviceLine : public CallerLine {
public:
    ComDeviceLine(Platform& platform, uint16_t controlPort, uint16_t statusPort)
        : com_(platform.com), uart_(platform.uart), controlPort_(controlPort),
          statusPort_(statusPort) {}

    bool remote() const override { return true; }
    bool carrierPresent() override {
        return (uart_.readPort(statusPort_) & kModemStatusCarrier) != 0;
    }
    // While the line opens, the device is the file an error message names.
    void open(Door& door) override {
        const LineSpec& lineSpec = door.session.lineSpec;
        door.session.currentFile = com_.deviceName(lineSpec);
        com_.open(lineSpec, door.session.caller.connectSpeed);
    }
    void send(std::string_view bytes) override {
        if (!com_.isOpen()) return;
        withDeviceRetry([&] { com_.write(bytes); });
    }
    std::optional<uint8_t> receive() override {
        if (!com_.isOpen()) return std::nullopt;
        if (!withDeviceRetry([&] { return com_.hasInput(); })) return std::nullopt;
        return withDeviceRetry([&] { return com_.readByte(); });
    }
    WakeSource wakeSource() const override {
        return com_.isOpen() ? com_.wakeSource() : WakeSource{};
    }
    void close() override { com_.close(); }
    // Only once the port is known: an error before that touches no register.
    void release() override {
        if (controlPort_ == 0) return;
        uart_.writePort(controlPort_, uart_.readPort(controlPort_) | kModemControlDtr);
    }

private:
    ComChannel& com_;
    UartPorts& uart_;
    uint16_t controlPort_;
    uint16_t statusPort_;
};

// Fossil mode: the FOSSIL driver's functions on one port. Its writes are
// followed by the carrier check and the time checks, as each print's are.
class FossilLine : public CallerLine {
public:
    FossilLine(Platform& platform, int port) : fossil_(platform.fossil), port_(port) {}

    bool remote() const override { return true; }
    bool carrierPresent() override {
        return (fossil_.status(port_) & FossilDriver::kStatusCarrier) != 0;
    }
    void open(Door& door) override {
        LineSpec& s = door.session.lineSpec;
        fossil_.flowControl(port_, 0xF2);
        fossilSetLine(door, s.lineSpeed, s.fossilParity, s.fossilStopBits, s.fossilWordLength);
    }
    void send(std::string_view bytes) override {
        withDeviceRetry([&] { fossil_.writeBlock(port_, bytes); });
    }
    bool checksEachSend() const override { return true; }
    std::optional<uint8_t> receive() override {
        if (fossil_.peek(port_) == FossilDriver::kNothingWaiting) return std::nullopt;
        return fossil_.receive(port_);
    }
    WakeSource wakeSource() const override { return fossil_.wakeSource(port_); }
    // The driver stays initialised for the board.
    void close() override {}
    void release() override { fossil_.deinit(port_); }

private:
    FossilDriver& fossil_;
    int port_;
};

// A remote line whose sends are gathered: a screen's prints, each a few
// bytes of position, colour and text, leave in one write instead of dozens
// (on a socket each write is a segment, and with Nagle's algorithm and the
// caller's delayed acknowledgements a run of small writes before a read can
// hold a screen back by tens of milliseconds). The bytes and their order are
// unchanged; they leave on flush, on a receive that finds no byte waiting
// (the door is about to wait for the caller), when the buffer is full, when
// the carrier is found gone, and on close.
class GatheredLine : public CallerLine {
public:
    explicit GatheredLine(std::unique_ptr<CallerLine> line) : line_(std::move(line)) {}
    ~GatheredLine() override = default;

    bool remote() const override { return line_->remote(); }
    bool carrierPresent() override {
        const bool present = line_->carrierPresent();
        if (!present) flush();
        return present;
    }
    void open(Door& door) override { line_->open(door); }
    void send(std::string_view bytes) override {
        gathered_.append(bytes);
        if (gathered_.size() >= kGatherBytes) flush();
    }
    void flush() override {
        if (gathered_.empty()) return;
        // Taken out first: a send that fails leaves nothing to send again.
        std::string bytes;
        bytes.swap(gathered_);
        line_->send(bytes);
        bytes.clear();
        if (gathered_.empty()) gathered_.swap(bytes);  // keeps the buffer's room
    }
    bool checksEachSend() const override { return line_->checksEachSend(); }
    WakeSource wakeSource() const override { return line_->wakeSource(); }
    // The door is about to wait when no byte waits for it.
    std::optional<uint8_t> receive() override {
        const std::optional<uint8_t> byte = line_->receive();
        if (!byte) flush();
        return byte;
    }
    void close() override {
        flush();
        line_->close();
    }
    void release() override { line_->release(); }

private:
    static constexpr size_t kGatherBytes = 16 * 1024;

    std::unique_ptr<CallerLine> line_;
    std::string gathered_;
};

// Local mode: nothing is sent or received and nothing is closed; the driver
// chosen for the port still answers the carrier test and is released after
// a start-up file error.
class LocalLine : public CallerLine {
public:
    explicit LocalLine(std::unique_ptr<CallerLine> driver) : driver_(std::move(driver)) {}

    bool carrierPresent() override { return driver_->carrierPresent(); }
    void release() override { driver_->release(); }

private:
    std::unique_ptr<CallerLine> driver_;
};

std::unique_ptr<CallerLine> lineDriver(Door& door) {
    const LineSpec& s = door.session.lineSpec;
    if (s.fossilDriver) return std::make_unique<FossilLine>(door.platform, s.fossilPort);
    return std::make_unique<ComDeviceLine>(door.platform, s.modemControlPort, s.modemStatusPort);
}

}  // namespace

std::unique_ptr<CallerLine> makeCallerLine(Door& door) {
    std::unique_ptr<CallerLine> driver = lineDriver(door);
    if (door.session.lineSpec.commMode == CommMode::Local) {
        return std::make_unique<LocalLine>(std::move(driver));
    }
    auto line = std::make_unique<GatheredLine>(std::move(driver));
    if (door.session.lineSpec.utf8Caller) return withUtf8Filter(std::move(line));
    return line;
}

void installCallerLine(Door& door) { door.line = makeCallerLine(door); }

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
            door.platform.fossil.setLine(door.session.lineSpec.fossilPort, static_cast<uint8_t>(code));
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
        door.session.lineSpec.fossilPort,
        {false, kExtendedParity[parity & 3], static_cast<uint8_t>(stopBits & 1),
         static_cast<uint8_t>(wordLength & 3), speed});
}

}  // namespace tarnwell
