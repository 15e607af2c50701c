// The door's one context: every process-wide record of a visit, created
// empty in main together with the platform. Operations are free functions
// taking Door&.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "browser/dbase/dbase_library.h"
#include "errors/run_time_error.h"
#include "platform/platform.h"

namespace tarnwell {

enum class CommMode { Local, ComDevice, Fossil };
enum class DropFileKind { None, PcBoard, WildCat, DorInfo, Rbbs, Opus, Door32, DoorSys };

// The 13 items of TARNWELL.DEF, in the order of the file.
struct DoorConfig {
    std::string sysopFirstName;
    std::string sysopLastName;
    std::string dropFilePath;
    std::string portSetting;
    std::string bbsName;
    std::string definitionFile;
    std::string titleScreenFile;
    int topicCount = 0;
    std::string menuScreenFile;
    std::string layoutFile;
    std::string idleMinutes;  // as typed: it is part of the idle log-off message
    double timeLimitMinutes = 0;
    int minimumSecurity = 0;
};

// The caller and the line.
struct DoorSession {
    std::string userName;
    std::string firstName;
    std::string lastName;
    std::string securityLevel;  // decimal text; empty when the drop file gives none
    int graphicsMode = 0;       // 2 = ANSI colour
    bool eightBitLine = false;
    int localDisplay = 0;  // -1 the sysop's screen shows the session, 0 it does not
    bool localMode = false;
    CommMode commMode = CommMode::Local;
    bool fossilDriver = false;
    std::string portName;
    int fossilPort = 0;
    uint16_t modemControlPort = 0;  // 0 until the port is known
    uint16_t modemStatusPort = 0;
    std::string connectSpeed;
    int32_t lineSpeed = 0;
    double lockedSpeed = 0;
    std::string nodeNumber = " 1";
    bool nodeGiven = false;
    int rbbsRecord = 2;
    bool pcboard14 = false;
    // The caller's inherited socket (/H=n, or DOOR32.SYS comm type 2); -1:
    // the line is the one the port setting names.
    int socketHandle = -1;
    bool rawSocket = false;   // /RAW: the socket carries plain bytes, no telnet
    bool utf8Caller = false;  // /U: the caller's terminal takes and sends UTF-8
    DropFileKind dropFileKind = DropFileKind::None;
    std::string title;
    std::string startTime;
    double endTime = 0;  // on the session clock (see sessionSeconds)
    bool ansiOutput = false;
    std::string errorText;
    std::string currentFile;
    // The line format chosen from eightBitLine: the COM device's parameter
    // text and the FOSSIL set-line codes.
    std::string lineParameters;
    int fossilParity = 0;
    int fossilWordLength = 0;
    int fossilStopBits = 0;
};

// The fixed control texts.
struct ControlStrings {
    std::string cr = "\r";
    std::string lf = "\n";
    std::string formFeed = "\f";
    std::string localErase = "\x1d \x1d";
    std::string remoteErase = "\b \b";
    std::string ansiNormal = "\x1b[00;37;40m";
    std::string ansiReset = "\x1b[0m";
    std::string blankLine = std::string(79, ' ');
};

struct OutputState {
    int printRow = 0;
    int printColumn = 0;
    std::string lastOutput;
    int foreground = 0;
    int background = 0;
    bool blink = false;
};

struct InputState {
    std::string inputLine;
    std::string typeAhead;
    std::string utf8Pending;  // the first bytes of a UTF-8 character still arriving
    double idleDeadline = 0;  // on the session clock
};

// The time checks after every output.
struct TimeChecks {
    bool clockStarted = false;
    bool warningArmed = false;
    int warningThreshold = 0;
    bool sessionEnding = false;
};

// The session clock: the time of day that keeps counting past midnight
// within one run, so that deadlines beyond midnight are still reached.
struct SessionClock {
    bool started = false;
    long lastTimeOfDay = 0;
    long dayOffset = 0;
};

struct SysopKeyState {
    bool enabled = false;
    std::deque<std::string> localKeys;  // keys of the local keyboard not yet taken
    bool forceOffRunning = false;
    bool snoopRunning = false;
    bool chatRunning = false;
};

struct ErrorTrapState {
    bool armed = false;
    bool busy = false;  // a logged error is being handled: later errors are not trapped
    ErrorScope scope = ErrorScope::StartupEarly;
    ErrorCode currentError = ErrorCode::UnknownSystemError;
};

struct DatabaseSession {
    int tableHandle = 0;
    int memoHandle = 0;
    bool memoOpen = false;
    double recordCount = 0;
    int fieldCount = 0;
    int keywordField = 0;
    int searchCount = 0;
    int chosenSearch = 0;
    int searchIndex = 0;
    int searchKeyLength = 0;
    std::string searchScreenFile;
    std::string displayLayoutFile;
};

struct Topic {
    std::string indexFile;
    int indexHandle = 0;
    int keyLength = 0;
};

constexpr int kMaxFields = 75;

struct FieldTable {
    std::array<int, kMaxFields + 1> typeCode{};  // index 1-75: 1 C, 2 N, 3 D, 4 L, 5 M, 101 keyword
};

struct FieldLineCount {
    int current = 0;
    int previous = 0;
};

struct BrowseState {
    double currentRecord = 0;
    std::string currentKey;
    int lastStatus = 0;
    bool shortPrompt = false;
    bool listContinues = false;
    int layoutLineCount = 0;
    std::string workKey;  // the result list's work text; it lives as long as the visit
    std::array<FieldLineCount, kMaxFields + 1> fieldLineCounts{};
};

struct Door {
    explicit Door(Platform& p) : platform(p) {}

    Platform& platform;
    DoorConfig config;
    DoorSession session;
    ControlStrings controls;
    std::array<int, 32> colourMap{};
    OutputState output;
    InputState input;
    TimeChecks time;
    SessionClock clock;
    SysopKeyState sysopKeys;
    ErrorTrapState trap;
    DatabaseSession database;
    std::vector<Topic> topics;  // entries 0 .. topicCount
    FieldTable fields;
    BrowseState browse;
    DbaseLibrary dbase;
    std::string commandLine;  // the command tail as the BBS gave it
};

// Thrown by the exits once the visit is over; only main catches it.
struct ProgramEnd {};

// Sets the error scope for one stretch and restores the previous one after.
// While an error unwinds the stack the scope is left as it was where the
// error happened, so that the trap sees the failing step's scope.
class ScopeGuard {
public:
    ScopeGuard(Door& door, ErrorScope scope)
        : door_(door), saved_(door.trap.scope), exceptions_(std::uncaught_exceptions()) {
        door.trap.scope = scope;
    }
    ~ScopeGuard() {
        if (std::uncaught_exceptions() == exceptions_) door_.trap.scope = saved_;
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Door& door_;
    ErrorScope saved_;
    int exceptions_;
};

}  // namespace tarnwell
