/*
 * Provokes errors and exits on a door with a fake line, clock and file store, then checks what is
 * left behind: the local screen, the bytes sent to the caller, ERRORS.DOR, the line's state and
 * how the visit ended. Scope and code together choose between two paths for an error: a message on
 * the local screen only, or a log entry that the caller sees too. The trap tests mostly throw
 * inside runTrapped, while the exit tests call the exits directly. Either way ends() wraps the
 * whole step, because an exit leaves by an exception instead of returning.
 */
#include "errors/error_trap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/exits.h"
#include "support/door_fixture.h"
#include "terminal/caller_lines.h"
#include "terminal/output.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

// Raises `code` in `scope` under the trap; true when the visit then ended.
bool raise(DoorFixture& f, ErrorScope scope, ErrorCode code) {
    return f.ends([&] {
        runTrapped(f.door, [&] {
            // The guard lives inside the trapped lambda, so unwinding destroys it before a handler
            // in runTrapped can run. The trap must still know the scope by then, or the messages
            // expected below could not depend on it.
            ScopeGuard guard(f.door, scope);
            throw RunTimeError(code);
        });
    });
}

// Joins the 25 rows with newlines, so a search matches only text that stands whole on one row.
std::string localScreenText(const DoorFixture& f) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += f.localRow(row) + "\n";
    return text;
}

TEST(ErrorTrap, ReportsFileErrorsOnTheLocalScreenOnly) {
    struct Case {
        ErrorScope scope;
        ErrorCode code;
        std::string message;
    };
    // The first three rows expect the name in currentFile and the rest the one in dropFilePath. In
    // the drop-file scopes the scope picks the wording. Under Configuration the code matters as
    // well: a missing file and an extra line give different messages.
    const Case cases[] = {
        {ErrorScope::Configuration, ErrorCode::FileNotFound, "Unable to find/open TARNWELL.DEF"},
        {ErrorScope::Configuration, ErrorCode::InputPastEndOfFile,
         "There's an extra line in TARNWELL.DEF Line >  1001 "},
        {ErrorScope::Session, ErrorCode::FileNotFound, "Unable to find/open TARNWELL.DEF"},
        {ErrorScope::PcBoard, ErrorCode::IllegalFunctionCall,
         "ERROR WITH PCBoard.SYS FILE: C:\\PCB\\DROP.BBS"},
        {ErrorScope::WildCat, ErrorCode::Overflow,
         "ERROR WITH WILDCAT'S CALLINFO.BBS FILE C:\\PCB\\DROP.BBS"},
        {ErrorScope::DorInfo, ErrorCode::Overflow, "ERRROR WITH DORINFOx.DEF FILE C:\\PCB\\DROP.BBS"},
        {ErrorScope::Rbbs, ErrorCode::IllegalFunctionCall,
         "ERRROR WITH RBBS's MESSAGE FILE C:\\PCB\\DROP.BBS"},
        {ErrorScope::Opus, ErrorCode::Overflow, "ERROR WITH OPUS's C:\\PCB\\DROP.BBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DoorFixture f;
        // The two names differ, so the message shows which of them the trap took.
        f.door.session.currentFile = "TARNWELL.DEF";
        f.door.session.dropFilePath = "C:\\PCB\\DROP.BBS";
        f.door.session.caller.localDisplay = 0;  // so the exit's own clearing keeps the message
        EXPECT_TRUE(raise(f, c.scope, c.code));
        EXPECT_NE(localScreenText(f).find(c.message), std::string::npos) << localScreenText(f);
        EXPECT_EQ(f.sent().find(c.message), std::string::npos);
        // An error reported on the screen leaves no log entry as well; the file is not even
        // created.
        EXPECT_EQ(f.fake.files.files.count("ERRORS.DOR"), 0u);
        // The line's close left DTR alone; dropFileErrorExit raised it again
        // through the modem-control register.
        EXPECT_NE(std::find(f.fake.line.calls.begin(), f.fake.line.calls.end(), "out 1020 1"),
                  f.fake.line.calls.end());
        EXPECT_EQ(f.fake.line.modemControl, kModemControlDtr);
    }
}

TEST(ErrorTrap, KeepsWhatActuallyFailedForTheSysopButShowsOnlyTheMessage) {
    const std::string cause = "the COM device /dev/ttyS0 could not be opened: Permission denied";
    DoorFixture f;
    f.door.session.dropFilePath = "DOOR32.SYS";
    f.door.session.caller.localDisplay = 0;
    EXPECT_TRUE(f.ends([&] {
        runTrapped(f.door, [&] {
            ScopeGuard guard(f.door, ErrorScope::Rbbs);
            // The scope alone decides the sysop's message here, so the report names the drop file,
            // not the device. The third argument ends up in trap.cause and must reach neither
            // screen.
            throw RunTimeError(ErrorCode::PermissionDenied, "/dev/ttyS0", cause);
        });
    }));
    EXPECT_EQ(f.door.trap.report, "ERRROR WITH RBBS's MESSAGE FILE DOOR32.SYS");
    EXPECT_EQ(f.door.trap.cause, cause);
    EXPECT_EQ(localScreenText(f).find(cause), std::string::npos) << localScreenText(f);
    EXPECT_EQ(f.sent().find(cause), std::string::npos);
}

TEST(ErrorTrap, DropFileErrorDuringStartUpRaisesDtrAtTheUart) {
    // The drop file is read before the line opens: only the exit's own
    // register write raises DTR, the other modem-control bits kept.
    DoorFixture f;
    // A local line adds no calls of its own to the fake's record, so what is recorded below comes
    // from the exit.
    f.door.session.lineSpec.commMode = CommMode::Local;
    installCallerLine(f.door);
    f.fake.line.opened = false;
    f.fake.line.modemControl = 0x0A;  // RTS and OUT2 up, DTR down
    EXPECT_TRUE(raise(f, ErrorScope::DorInfo, ErrorCode::FileNotFound));
    // The register is read first, so that its other bits survive the write: 0x0A with the DTR bit
    // 1 added is 0x0B, written as decimal 11. The whole list is compared, so one extra access
    // fails the test.
    const std::vector<std::string> registerCalls = {"in 1020", "out 1020 11"};
    EXPECT_EQ(f.fake.line.calls, registerCalls);
    EXPECT_EQ(f.fake.line.modemControl, 0x0B);
}

TEST(ErrorTrap, DropFileErrorExitReleasesTheFossilDriverOrLeavesAnUnknownPortAlone) {
    DoorFixture f;
    f.makeFossil();
    EXPECT_TRUE(raise(f, ErrorScope::Session, ErrorCode::FileNotFound));
    // The release must be the last call on the line: nothing may use the driver after it.
    EXPECT_EQ(f.fake.line.calls.back(), "fossil 05h port 0");

    DoorFixture early;
    early.door.session.lineSpec.commMode = CommMode::Local;
    early.door.session.lineSpec.modemControlPort = 0;  // TARNWELL.DEF was not read yet
    installCallerLine(early.door);
    EXPECT_TRUE(raise(early, ErrorScope::Configuration, ErrorCode::FileNotFound));
    // With port 0 the exit neither reads nor writes a register, but it still takes its pause.
    EXPECT_TRUE(early.fake.line.calls.empty());
    EXPECT_GE(early.fake.clock.pausedSeconds, 1.9);
}

TEST(ErrorTrap, LogsOtherErrorsToErrorsDorOneLineEach) {
    DoorFixture f;
    f.makePlain();
    f.fake.files.files["ERRORS.DOR"] = "";
    EXPECT_TRUE(raise(f, ErrorScope::Session, ErrorCode::SubscriptOutOfRange));
    DoorFixture second;
    // The second door starts with the first one's files, so its entry has to be appended after the
    // existing one, not replace it.
    second.fake.files.files = f.fake.files.files;
    second.fake.clock.set(23, 5, 9);
    // Being in the Configuration scope is not enough for a screen message: a missing file is
    // reported there, but this code goes to the log as error 52.
    EXPECT_TRUE(raise(second, ErrorScope::Configuration, ErrorCode::BadFileNumber));
    EXPECT_EQ(second.fake.files.files["ERRORS.DOR"],
              "Error > 9 File >Tarnwell 1.92 Date >12-21-1993 12:00:00\r\n"
              "Error > 52 File >Tarnwell 1.92 Date >12-21-1993 23:05:09\r\n");
    // The entry goes to the caller; after it the line is closed, so the
    // normal return that follows sends nothing more.
    EXPECT_EQ(f.sent(), "Error > 9 File >Tarnwell 1.92 Date >12-21-1993 12:00:00\r\n");
    EXPECT_GE(f.fake.line.closes, 1);
}

TEST(ErrorTrap, StartUpFailureEntryUsesTheErrorText) {
    DoorFixture f;
    f.makeLocal();
    // The text takes the place of the whole "Error > n File >" part of an entry, and the program
    // name follows it directly.
    f.door.session.errorText = "Error initializing Fossil";
    EXPECT_TRUE(f.ends([&] { writeErrorLog(f.door); }));
    EXPECT_EQ(f.fake.files.files["ERRORS.DOR"],
              "Error initializing FossilTarnwell 1.92 Date >12-21-1993 12:00:00\r\n");
}

TEST(ErrorTrap, AnUnwritableLogOrAnErrorOnTheWayOutStillEndsTheVisit) {
    DoorFixture f;
    f.fake.files.appendFails = true;
    EXPECT_TRUE(raise(f, ErrorScope::Session, ErrorCode::Overflow));

    DoorFixture g;
    g.makePlain();
    g.door.session.lineSpec.commMode = CommMode::Fossil;  // the exit's prints still reach a line
    installCallerLine(g.door);
    g.fake.line.onWrite = [&] {
        // Writes fail only while the trap is already handling the first error. That second error
        // must end the visit too, not escape from the trap or start the handling over.
        if (g.door.trap.busy) throw RunTimeError(ErrorCode::DeviceFault);
    };
    EXPECT_TRUE(raise(g, ErrorScope::Session, ErrorCode::Overflow));
    EXPECT_EQ(g.fake.files.files.count("ERRORS.DOR"), 0u);  // it failed while showing the entry
}

TEST(ErrorTrap, AnErrorDuringAReportedErrorsExitIsTrappedAgainAndLogged) {
    DoorFixture f;
    f.makePlain();
    f.makeFossil();  // the FOSSIL line stays usable after the files are closed
    bool failed = false;
    f.fake.line.onWrite = [&] {
        // Fails once, after the exit has sent its clear-screen sequence. The sequence stays in
        // sent(), so without the flag the writes that show the log entry would fail as well. The
        // flag is set before the throw for that reason.
        if (!failed && f.sent().find("\x1b[2J") != std::string::npos) {
            failed = true;
            throw RunTimeError(ErrorCode::DeviceFault);
        }
    };
    EXPECT_TRUE(raise(f, ErrorScope::Session, ErrorCode::FileNotFound));
    // Only the device fault, 25, is logged; the missing file that began the exit was reported on
    // the screen instead.
    EXPECT_EQ(f.fake.files.files["ERRORS.DOR"],
              "Error > 25 File >Tarnwell 1.92 Date >12-21-1993 12:00:00\r\n");
}

TEST(Exits, ReturnToBoardClearsWaitsAndNamesTheBoard) {
    DoorFixture f;
    f.makePlain();
    EXPECT_TRUE(f.ends([&] { returnToBoard(f.door); }));
    // The cursor sequence moves to row 22, column 1, which is why the caller's screen is read at
    // row 22 below.
    EXPECT_EQ(f.sent(), "\x1b[2J\r\x1b[22;1HReturning to The Test Board\r\n");
    EXPECT_GE(f.fake.clock.pausedSeconds, 1.9);
    EXPECT_FALSE(f.fake.line.opened);
    // The line was closed with DTR alone raised: the modem keeps the caller.
    EXPECT_EQ(f.fake.line.modemControl, kModemControlDtr);
    EXPECT_EQ(f.callerScreen().row(22), "Returning to The Test Board");
}

// How the visit ended, for tarnwell-serve's call line: each exit says, and
// the first one taken decides.
TEST(Exits, EachExitTellsHowTheVisitEndedAndTheFirstDecides) {
    const struct {
        const char* what;
        std::function<void(DoorFixture&)> end;
        VisitEnd visitEnd;
    } cases[] = {
        {"the normal return", [](DoorFixture& f) { returnToBoard(f.door); }, VisitEnd::Returned},
        {"a lost carrier",
         [](DoorFixture& f) {
             f.fake.line.carrier = false;
             checkCarrier(f.door);
         },
         VisitEnd::HungUp},
        {"the idle time", [](DoorFixture& f) { idleLogoffExit(f.door); }, VisitEnd::TimeUp},
        {"the time limit",
         [](DoorFixture& f) {
             f.door.time.warningArmed = false;
             f.fake.clock.advance(3601);
             // Moving the clock ends nothing by itself; the exit is taken when the door next
             // prints.
             printLine(f.door, "late");
         },
         VisitEnd::TimeUp},
        {"an error logged", [](DoorFixture& f) { errorLogExit(f.door); }, VisitEnd::Returned},
        {"a hang-up during the return",
         [](DoorFixture& f) {
             // The carrier is already gone when the return begins, yet the result stays Returned:
             // the loss found on the way out may not overwrite it.
             f.fake.line.carrier = false;
             returnToBoard(f.door);
         },
         VisitEnd::Returned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DoorFixture f;
        f.makePlain();
        EXPECT_TRUE(f.ends([&] { c.end(f); }));
        EXPECT_EQ(f.door.session.visitEnd, c.visitEnd);
    }
}

TEST(Exits, CarrierLostEndsAtOnceAndSaysSoOnlyWhenWatched) {
    for (const int localDisplay : {-1, 0}) {
        DoorFixture f;
        f.door.session.caller.localDisplay = localDisplay;
        f.fake.line.carrier = false;
        EXPECT_TRUE(f.ends([&] { checkCarrier(f.door); }));
        EXPECT_TRUE(f.sent().empty());
        // Unlike the normal return, this exit takes no pause, as there is no caller left to read a
        // message.
        EXPECT_EQ(f.fake.clock.pausedSeconds, 0);
        // The message is 21 characters long. One comparison covers both cases: it must be there
        // for -1 and absent for 0.
        EXPECT_EQ(f.localRow(1).substr(0, 21) == "(**CARRIER DROPPED**)", localDisplay != 0);
    }
    DoorFixture local;
    local.makeLocal();
    local.fake.line.carrier = false;
    // A local visit has no carrier to lose, so the check returns and the visit goes on.
    EXPECT_FALSE(local.ends([&] { checkCarrier(local.door); }));
}

}  // namespace
}  // namespace tarnwell
