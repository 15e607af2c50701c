#include "terminal/caller_lines.h"

#include <memory>

#include "line/fossil_stream.h"
#include "line/line_filters.h"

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

// The device's stream with its device I/O errors (57) retried: its writes,
// and its reads too unless `retriesReads` is false (the FOSSIL driver's).
// It stands right on the device, below the caller's filters, so that a
// write started again is the same write.
class RetriedStream : public ByteStream {
public:
    RetriedStream(std::unique_ptr<ByteStream> device, bool retriesReads)
        : device_(std::move(device)), retriesReads_(retriesReads) {}

    bool carrier() override { return device_->carrier(); }
    bool hasInput() override {
        if (!retriesReads_) return device_->hasInput();
        return withDeviceRetry([&] { return device_->hasInput(); });
    }
    WakeSource wakeSource() const override { return device_->wakeSource(); }
    uint8_t readByte() override {
        if (!retriesReads_) return device_->readByte();
        return withDeviceRetry([&] { return device_->readByte(); });
    }
    void write(std::string_view bytes) override {
        withDeviceRetry([&] { device_->write(bytes); });
    }
    void flush() override { device_->flush(); }
    void close() override { device_->close(); }

private:
    std::unique_ptr<ByteStream> device_;
    bool retriesReads_;
};

// The line's driver, the UART or the FOSSIL driver: what tells the carrier
// before the line is open (the sysop's log-on) and after it is closed, and
// what is released after a start-up file error.
class LineDriver {
public:
    virtual ~LineDriver() = default;
    virtual bool carrier() = 0;
    virtual void release() = 0;
};

// The UART's modem registers: the carrier from the modem-status register,
// DTR raised through the modem-control register.
class UartDriver : public LineDriver {
public:
    UartDriver(UartPorts& uart, uint16_t controlPort, uint16_t statusPort)
        : uart_(uart), controlPort_(controlPort), statusPort_(statusPort) {}

    bool carrier() override { return (uart_.readPort(statusPort_) & kModemStatusCarrier) != 0; }
    // Only once the port is known: an error before that touches no register.
    void release() override {
        if (controlPort_ == 0) return;
        uart_.writePort(controlPort_, uart_.readPort(controlPort_) | kModemControlDtr);
    }

private:
    UartPorts& uart_;
    uint16_t controlPort_;
    uint16_t statusPort_;
};

// The FOSSIL driver on one port: the status function's carrier, and the
// driver released (05h).
class FossilDriverLine : public LineDriver {
public:
    FossilDriverLine(FossilDriver& fossil, int port) : fossil_(fossil), port_(port) {}

    bool carrier() override { return (fossil_.status(port_) & FossilDriver::kStatusCarrier) != 0; }
    void release() override { fossil_.deinit(port_); }

private:
    FossilDriver& fossil_;
    int port_;
};

std::unique_ptr<LineDriver> lineDriver(Door& door) {
    const LineSpec& s = door.session.lineSpec;
    if (s.fossilDriver)
        return std::make_unique<FossilDriverLine>(door.platform.fossil, s.fossilPort);
    return std::make_unique<UartDriver>(door.platform.uart, s.modemControlPort, s.modemStatusPort);
}

// A remote line: the stream the line's row opens (ComDevice mode), or the
// FOSSIL driver's (Fossil mode, there from the start: the board initialised
// the driver), with the device errors retried right on it and the caller's
// filters above (withCallerFilters). The carrier is the stream's own while
// it is open. A closed ComDevice line takes nothing and gives nothing, and
// its driver tells the carrier again; the FOSSIL driver's line stays usable
// after close, as the driver stays for the board. Its writes are followed by
// the carrier check and the time checks, as each print's are.
class RemoteLine : public CallerLine {
public:
    RemoteLine(Door& door, std::unique_ptr<LineDriver> driver)
        : lines_(door.platform.lines),
          driver_(std::move(driver)),
          fossil_(door.session.lineSpec.commMode == CommMode::Fossil) {
        if (fossil_) {
            const LineSpec& s = door.session.lineSpec;
            stream_ =
                withFilters(std::make_unique<FossilStream>(door.platform.fossil, s.fossilPort), s);
        }
    }

    bool remote() const override { return true; }
    bool carrierPresent() override { return stream_ ? stream_->carrier() : driver_->carrier(); }
    // While the line opens, the device is the file an error message names.
    void open(Door& door) override {
        LineSpec& s = door.session.lineSpec;
        if (fossil_) {
            door.platform.fossil.flowControl(s.fossilPort, 0xF2);
            fossilSetLine(door, s.lineSpeed, s.fossilParity, s.fossilStopBits, s.fossilWordLength);
            return;
        }
        door.session.currentFile = lines_.deviceName(s);
        stream_ = withFilters(lines_.open(s, door.session.caller.connectSpeed), s);
    }
    void send(std::string_view bytes) override {
        if (stream_) stream_->write(bytes);
    }
    void flush() override {
        if (stream_) stream_->flush();
    }
    bool checksEachSend() const override { return fossil_; }
    std::optional<uint8_t> receive() override {
        if (!stream_ || !stream_->hasInput()) return std::nullopt;
        return stream_->readByte();
    }
    WakeSource wakeSource() const override {
        return stream_ ? stream_->wakeSource() : WakeSource{};
    }
    void close() override {
        if (!stream_) return;
        stream_->close();
        if (!fossil_) stream_.reset();
    }
    void release() override { driver_->release(); }

private:
    std::unique_ptr<ByteStream> withFilters(std::unique_ptr<ByteStream> device,
                                            const LineSpec& s) const {
        return withCallerFilters(std::make_unique<RetriedStream>(std::move(device), !fossil_), s);
    }

    LineOpener& lines_;
    std::unique_ptr<LineDriver> driver_;
    bool fossil_;
    std::unique_ptr<ByteStream> stream_;
};

// Local mode: nothing is sent or received and nothing is closed; the driver
// chosen for the port still answers the carrier test and is released after
// a start-up file error.
class LocalLine : public CallerLine {
public:
    explicit LocalLine(std::unique_ptr<LineDriver> driver) : driver_(std::move(driver)) {}

    bool carrierPresent() override { return driver_->carrier(); }
    void release() override { driver_->release(); }

private:
    std::unique_ptr<LineDriver> driver_;
};

}  // namespace

std::unique_ptr<CallerLine> makeCallerLine(Door& door) {
    std::unique_ptr<LineDriver> driver = lineDriver(door);
    if (door.session.lineSpec.commMode == CommMode::Local) {
        return std::make_unique<LocalLine>(std::move(driver));
    }
    return std::make_unique<RemoteLine>(door, std::move(driver));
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
