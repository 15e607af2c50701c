/*
 * Replaces the console, clock, files and line of the platform with objects in memory that a test
 * fills beforehand and inspects afterwards. Time moves only when a wait, a pause or the test
 * itself advances it, so nothing here really sleeps. Hooks such as onPoll, onIdle and onReadAt let
 * a test act in the middle of a door's call. The line serves both the COM stream and the FOSSIL
 * calls from the same input and output buffers, and notes the device and driver calls as text in
 * the order they came.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "common/run_time_error.h"
#include "line/line_kinds.h"

namespace tarnwell::testing {

namespace {

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Changes ASCII letters only, whatever the locale; other bytes pass unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

// A file of the map is the same file while its bytes are: a test that puts
// other bytes under a name has renamed another file into its place.
FileIdentity contentIdentity(const std::string& bytes) {
    return {0, static_cast<uint64_t>(std::hash<std::string>{}(bytes))};
}

// An opened file with its own copy of the bytes, so later changes to the map do not reach it.
// size() keeps the length at opening, while currentSize() and the reads follow the cut, which lets
// a test shorten a file under its reader.
class MemoryFile : public RandomAccessFile {
public:
    // `readable` gives, at each read, how many of the bytes the file still
    // holds.
    MemoryFile(std::string bytes, std::function<uint64_t()> readable, bool views,
               std::function<void(uint64_t)> onRead)
        : bytes_(std::move(bytes)),
          readable_(std::move(readable)),
          views_(views),
          onRead_(std::move(onRead)) {}
    uint64_t size() const override { return bytes_.size(); }
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override {
        // The hook runs before the length is asked for, so a cut it makes already applies to this
        // read. With 10 bytes cut to 6, reading 5 from offset 4 gives 2 bytes, and offset 6 gives
        // 0.
        if (onRead_) onRead_(offset);
        const uint64_t readable = held();
        if (offset >= readable) return 0;
        const size_t count = std::min<uint64_t>(length, readable - offset);
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }
    std::optional<FileIdentity> identity() const override { return contentIdentity(bytes_); }
    std::optional<uint64_t> currentSize() const override { return held(); }
    // As a mapped file: views of what is readable, none reaching past a cut.
    const char* view(uint64_t offset, size_t length) const override {
        if (onRead_) onRead_(offset);
        const uint64_t readable = held();
        // A view is given whole or not at all, unlike a read, which may come up short. The offset
        // is compared first because the subtraction is unsigned and would wrap for an offset past
        // the end.
        if (!views_ || offset > readable || length > readable - offset) return nullptr;
        return bytes_.data() + offset;
    }

private:
    // With no cut the callback returns UINT64_MAX, and the file's own length is the smaller.
    uint64_t held() const { return std::min<uint64_t>(readable_(), bytes_.size()); }

    std::string bytes_;
    std::function<uint64_t()> readable_;  // reads deliver nothing from there on
    bool views_;
    std::function<void(uint64_t)> onRead_;
};

}  // namespace

std::string FakeConsole::readKey() {
    // Runs before the queue is checked, so a key the hook adds is returned by this same call.
    if (onPoll) onPoll();
    if (keys.empty()) return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
}

void FakeConsole::pressKeys(std::string_view plainKeys) {
    for (char c : plainKeys) keys.emplace_back(1, c);
}

std::string FakeClock::timeText() {
    const long whole = static_cast<long>(std::floor(secondsOfDay));
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600 % 24, whole / 60 % 60,
                  whole % 60);
    return text;
}

void FakeClock::pauseTicks(long ticks) {
    // The PC timer ticks about 18.2 times a second, so 91 ticks are 5 seconds.
    pausedSeconds += ticks / 18.2;
    advance(ticks / 18.2);
    if (onPause) onPause();
}

std::chrono::milliseconds FakeClock::untilNextSecond() {
    // At 10.25 seconds this gives 750 ms. On an exact second it gives the full 1000, never 0, so a
    // caller waiting for the next second makes progress.
    const double left = std::floor(secondsOfDay) + 1 - secondsOfDay;
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(left * 1000)));
}

Waiter::Woken FakeClock::wait(const WakeSource&, LineEvents events,
                              std::chrono::milliseconds limit) {
    ++waits;
    waitLimits.push_back(limit);
    waitEvents.push_back(events);
    const double asked = std::max<double>(0, limit.count() / 1000.0);
    // One wait moves at most idleStep. Asked for 1 second with an idleStep of 0.25, it advances
    // 0.25 and reports Event, as if woken early. A limit below zero counts as 0 and gives TimeUp.
    double step = std::min(asked, idleStep);
    // Stops exactly at wakeAt if the step would pass it; a wakeAt already behind the clock is
    // ignored.
    if (wakeAt >= secondsOfDay && secondsOfDay + step > wakeAt) step = wakeAt - secondsOfDay;
    advance(step);
    if (onIdle) onIdle();
    return step >= asked ? Woken::TimeUp : Woken::Event;
}

std::chrono::nanoseconds FakeClock::pause(const WakeSource&, std::chrono::nanoseconds length) {
    using std::chrono::nanoseconds;
    if (length <= nanoseconds(0)) return nanoseconds(0);
    ++pauses;
    nanoseconds slept = length;
    if (pauseStep > 0) {
        slept = std::min(slept, std::chrono::duration_cast<nanoseconds>(
                                    std::chrono::duration<double>(pauseStep)));
    }
    const double seconds = std::chrono::duration<double>(slept).count();
    pausedSeconds += seconds;
    advance(seconds);
    if (onPause) onPause();
    // Returns the part not slept: a pause of 0.25 seconds with a pauseStep of 0.1 leaves 0.15 for
    // the caller to deal with.
    return length - slept;
}

void FakeClock::set(int hours, int minutes, int seconds) {
    secondsOfDay = hours * 3600 + minutes * 60 + seconds;
}

void FakeClock::advance(double secondsToAdd) {
    // Wraps at midnight: 86399.5 plus 1 second is 0.5.
    secondsOfDay = std::fmod(secondsOfDay + secondsToAdd, 86400.0);
}

std::string MemoryFileSystem::readFile(std::string_view name) {
    // Noted before the search, so attempts on missing files are recorded too.
    reads.emplace_back(name);
    for (const auto& [fileName, content] : files) {
        if (upperAscii(fileName) == upperAscii(name)) return content;
    }
    throw RunTimeError(ErrorCode::FileNotFound);
}

int MemoryFileSystem::openForReading(std::string_view name,
                                     std::unique_ptr<RandomAccessFile>& file) {
    reads.emplace_back(name);
    file.reset();
    if (database != nullptr) return database->openForReading(name, file);
    for (const auto& [fileName, content] : files) {
        if (upperAscii(fileName) == upperAscii(name)) {
            // Looks up the cut at each read, so one set after opening takes effect. The key is the
            // name as spelled in the map, while onReadAt below is given the name as the door asked
            // for it. The lambda keeps a pointer to this file system, which must outlive the
            // opened file.
            std::function<uint64_t()> readable = [this, fileName = fileName] {
                const auto cut = cutAfterOpen.find(fileName);
                return cut != cutAfterOpen.end() ? cut->second : UINT64_MAX;
            };
            std::function<void(uint64_t)> onRead;
            // Decided at opening: a hook set later is not called for this file. The inner check
            // covers a hook removed in the meantime.
            if (onReadAt) {
                onRead = [this, opened = std::string(name)](uint64_t offset) {
                    if (onReadAt) onReadAt(opened, offset);
                };
            }
            file = std::make_unique<MemoryFile>(content, std::move(readable), viewsInPlace,
                                                std::move(onRead));
            return 0;
        }
    }
    return dos_error::kFileNotFound;
}

std::optional<FileIdentity> MemoryFileSystem::identityOf(std::string_view name) {
    if (database != nullptr) return database->identityOf(name);
    for (const auto& [fileName, content] : files) {
        if (upperAscii(fileName) == upperAscii(name)) return contentIdentity(content);
    }
    return std::nullopt;
}

void MemoryFileSystem::appendFile(std::string_view name, std::string_view bytes) {
    if (appendFails) throw RunTimeError(ErrorCode::PermissionDenied);
    for (auto& [fileName, content] : files) {
        if (upperAscii(fileName) == upperAscii(name)) {
            content.append(bytes);
            return;
        }
    }
    files[std::string(name)] = std::string(bytes);
}

namespace {

// The stream of an opened FakeLine; it lives on the line's fields.
class FakeStream : public ByteStream {
public:
    // Once the line is closed, input reads as empty and writes are dropped, but the carrier is
    // still reported.
    explicit FakeStream(FakeLine& line) : line_(line) {}

    bool carrier() override { return line_.carrier; }
    bool hasInput() override { return line_.opened && line_.hasInput(); }
    WakeSource wakeSource() const override { return {}; }
    uint8_t readByte() override { return line_.opened ? line_.readByte() : 0; }
    void write(std::string_view bytes) override {
        if (line_.opened) line_.write(bytes);
    }
    void close() override { line_.close(); }

private:
    FakeLine& line_;
};

}  // namespace

std::unique_ptr<ByteStream> FakeLine::open(const LineSpec& line, std::string_view connectSpeed) {
    openedLine = line;
    // The handle counts only if lineKindOf chooses it; otherwise the port name is used as written.
    const std::string name =
        lineKindOf(line).id != LineKindId::Handle ? line.portName
        : line.rawSocket ? "SOCKET " + std::to_string(line.socketHandle)
                         : "TELNET " + std::to_string(line.socketHandle);
    deviceText = name + ":" + std::string(connectSpeed) + line.lineParameters;
    opened = true;
    calls.push_back("com open " + deviceText);
    return std::make_unique<FakeStream>(*this);
}

void FakeLine::write(std::string_view bytes) {
    // Fails the next failWrites writes, then recovers. The bytes of a failed write are not kept in
    // sent.
    if (failWrites > 0) {
        --failWrites;
        throw RunTimeError(ErrorCode::DeviceIoError);
    }
    sent.append(bytes);
    ++writes;
    if (onWrite) onWrite();
}

void FakeLine::close() {
    // Closing an open line leaves only DTR set in the register. A second close changes nothing
    // there but is still counted.
    if (opened) modemControl = kModemControlDtr;
    opened = false;
    ++closes;
}

bool FakeLine::hasInput() { return !toDoor.empty(); }

uint8_t FakeLine::readByte() {
    if (toDoor.empty()) return 0;
    const uint8_t byte = static_cast<uint8_t>(toDoor.front());
    toDoor.erase(0, 1);
    return byte;
}

uint8_t FakeLine::readPort(uint16_t address) {
    calls.push_back("in " + std::to_string(address));
    // The modem status registers of COM1 and COM2. The two values differ only in bit 0x80, carrier
    // detect.
    if (address == 0x3FE || address == 0x2FE) return carrier ? 0xB0 : 0x30;
    return modemControl;
}

void FakeLine::writePort(uint16_t address, uint8_t value) {
    calls.push_back("out " + std::to_string(address) + " " + std::to_string(value));
    modemControl = value;
}

void FakeLine::setDtr(int port, bool raise) {
    calls.push_back("fossil 06h port " + std::to_string(port) + (raise ? " raise" : " lower"));
}

uint16_t FakeLine::init(int port) {
    calls.push_back("fossil 04h port " + std::to_string(port));
    // Returning 0 instead of the signature means no driver answered. A negative port, as COM0/F
    // produces, gets this even when a driver is present.
    return fossilPresent && port >= 0 ? kSignature : 0;
}

void FakeLine::flowControl(int port, uint8_t mask) {
    calls.push_back("fossil 0Fh port " + std::to_string(port) + " mask " + std::to_string(mask));
}

void FakeLine::setLine(int port, uint8_t lineCode) {
    calls.push_back("fossil 00h port " + std::to_string(port) + " code " +
                    std::to_string(lineCode));
}

// As with the status register, carrier is bit 0x80; the other bits stay the same.
uint16_t FakeLine::status(int) { return carrier ? 0x6088 : 0x6008; }

uint16_t FakeLine::peek(int) {
    // Shows the next byte without removing it; receive takes it off the queue.
    return toDoor.empty() ? kNothingWaiting : static_cast<uint8_t>(toDoor.front());
}

uint8_t FakeLine::receive(int) { return readByte(); }

uint16_t FakeLine::writeBlock(int, std::string_view bytes) {
    sent.append(bytes);
    ++writes;
    if (onWrite) onWrite();
    return static_cast<uint16_t>(bytes.size());
}

void FakeLine::deinit(int port) { calls.push_back("fossil 05h port " + std::to_string(port)); }

void FakeLine::extendedLineControl(int port, const ExtendedLine& line) {
    calls.push_back(
        "fossil 1Eh port " + std::to_string(port) + " break " + std::to_string(line.breakOn) +
        " parity " + std::to_string(line.parity) + " stop " + std::to_string(line.stopBits) +
        " word " + std::to_string(line.wordLength) + " rate " + std::to_string(line.bitsPerSecond));
}

std::string FakeLine::takeSent() {
    std::string bytes;
    bytes.swap(sent);
    return bytes;
}

}  // namespace tarnwell::testing
