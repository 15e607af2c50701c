// In-memory stand-ins for the platform, so that a test runs a whole visit
// in-process: a console with scripted keys, a clock the test moves, files
// held in a map, and a line whose bytes the test reads and writes.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarnwell::testing {

class FakeConsole : public Console {
public:
    std::string readKey() override;
    // Keys the sysop "types"; each string is one key (extended keys are a 0
    // byte and the scan code).
    void pressKeys(std::string_view plainKeys);
    void pressKey(std::string key) { keys.push_back(std::move(key)); }
    std::deque<std::string> keys;
    // Called each time the door looks for a key, before the queue is read.
    std::function<void()> onPoll;
    // SIGHUP/SIGTERM and SIGINT as the console reports them.
    bool stopRequested() override { return stop; }
    bool interruptRequested() override { return interrupt; }
    bool stop = false;
    bool interrupt = false;
};

// The clock, and the door's wait on it: time passes only when the door
// waits or pauses.
class FakeClock : public Clock, public Waiter {
public:
    std::string timeText() override;
    std::string dateText() override { return date; }
    void pauseTicks(long ticks) override;
    std::chrono::milliseconds untilNextSecond() override;
    // Moves the clock on by the limit, but by idleStep at most and not past
    // wakeAt (when it lies ahead), then calls onIdle, where the test makes
    // what happens meanwhile happen. TimeUp when the whole limit passed.
    Woken wait(const WakeSource& line, LineEvents events, std::chrono::milliseconds limit) override;
    // Moves the clock on by the length, but by pauseStep at most (as a pause
    // that something woke), then calls onPause. Counted in pauses and
    // pausedSeconds.
    std::chrono::nanoseconds pause(const WakeSource& line,
                                   std::chrono::nanoseconds length) override;

    void set(int hours, int minutes, int seconds);
    void advance(double secondsToAdd);
    double secondsOfDay = 12 * 3600;  // noon
    std::string date = "12-21-1993";
    double idleStep = 0.01;    // the most seconds one wait moves the clock
    double wakeAt = -1;        // when >= 0: a second of the day no wait passes
    double pausedSeconds = 0;  // all pauses together, in seconds of ticks
    double pauseStep = 0;      // when > 0: the most seconds one pause sleeps
    int pauses = 0;            // the door's sleeps in pause so far
    int waits = 0;             // the door's waits so far
    std::vector<std::chrono::milliseconds> waitLimits;  // what each wait asked for
    std::vector<LineEvents> waitEvents;                 // and what of the line it watched
    std::function<void()> onIdle;                       // after each wait
    std::function<void()> onPause;                      // after each pauseTicks and pause
};

class MemoryFileSystem : public FileSystem {
public:
    std::string readFile(std::string_view name) override;
    void appendFile(std::string_view name, std::string_view bytes) override;
    // Serves a copy of the file's bytes as they are at the open; 2 when the
    // map has no such file.
    int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file) override;
    // A file is known by its bytes: other bytes under a name are another
    // file renamed into its place.
    std::optional<FileIdentity> identityOf(std::string_view name) override;
    // Names are matched ignoring case, as the DOS name rules do.
    std::map<std::string, std::string> files;
    bool appendFails = false;
    std::vector<std::string> reads;  // names read or opened for reading, in order
    // A file named here (as in `files`) is cut to that many bytes: right
    // after its open when named before, else from the moment it is named, as
    // when another program truncates it meanwhile. It keeps the size it had
    // at the open, and reads beyond the cut deliver nothing.
    std::map<std::string, uint64_t> cutAfterOpen;
    // Called before each read or view of a file opened for reading at any
    // offset, with the name it was opened by and the offset.
    std::function<void(const std::string& name, uint64_t offset)> onReadAt;
    // Files opened for reading give views of their bytes in place, as mapped
    // files do; false makes every read of them a copy.
    bool viewsInPlace = true;
    // When set, files opened for reading at any offset (the database) come
    // from it, and so do their identities, instead of from `files`: a
    // database on disk, mapped as the door maps it, under screens and
    // layouts kept here.
    FileSystem* database = nullptr;
};

// A serial line: bytes the door writes go to `sent`; `toDoor` holds bytes
// waiting for the door. The carrier is up while `carrier` is true. The
// streams it opens and its FOSSIL functions all work on these fields.
class FakeLine : public LineOpener, public UartPorts, public FossilDriver {
public:
    // LineOpener: records the line (openedLine, deviceText, calls) and gives
    // a stream on this line's fields, which takes and gives bytes while
    // `opened`. As the real port, closing it leaves DTR alone raised.
    std::unique_ptr<ByteStream> open(const LineSpec& line, std::string_view connectSpeed) override;
    std::string deviceName(const LineSpec& line) const override { return line.portName; }
    // What the opened stream does.
    void write(std::string_view bytes);
    bool hasInput();
    uint8_t readByte();
    void close();
    // UartPorts
    uint8_t readPort(uint16_t address) override;
    void writePort(uint16_t address, uint8_t value) override;
    // FossilDriver
    void setDtr(int port, bool raise) override;
    uint16_t init(int port) override;
    void flowControl(int port, uint8_t mask) override;
    void setLine(int port, uint8_t lineCode) override;
    uint16_t status(int port) override;
    uint16_t peek(int port) override;
    uint8_t receive(int port) override;
    uint16_t writeBlock(int port, std::string_view bytes) override;
    void deinit(int port) override;
    void extendedLineControl(int port, const ExtendedLine& line) override;

    void type(std::string_view bytes) { toDoor.append(bytes); }
    std::string takeSent();

    bool carrier = true;
    bool fossilPresent = true;
    bool opened = false;
    int closes = 0;
    // The line last opened, and a summary of it for the tests: the
    // transport ("COM1", "STDIO", "TELNET 5", "SOCKET 5"), a colon, the
    // speed and the line parameters ("TELNET 5: 38400,N,8,1,CS,DS,CD").
    LineSpec openedLine;
    std::string deviceText;
    std::string sent;
    int writes = 0;  // calls of write and writeBlock: the line's system calls
    std::string toDoor;
    // RTS and OUT2 up, DTR down: an exit that is to raise DTR must do so.
    uint8_t modemControl = 0x0A;
    std::vector<std::string> calls;  // register-level calls, e.g. "fossil 04h port 0"
    int failWrites = 0;              // the next n writes fail with a line error
    std::function<void()> onWrite;
};

// A complete fake platform.
struct FakePlatform {
    FakeConsole console;
    FakeClock clock;
    MemoryFileSystem files;
    FakeLine line;
    Platform platform{console, clock, files, line, line, line, clock};
};

}  // namespace tarnwell::testing
