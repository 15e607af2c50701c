// A catalogue for the fault and load visits: a table with a keyword field
// and a memo field, indexes on two fields (so the search menu offers two
// index searches and the keyword search), and the title, menu, search
// screen and layout files a sysop writes for it. Also the prompts a visit
// passes, and a way to reach each of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "e2e/door_process.h"

namespace tarnwell::testing {

inline constexpr char kFaultBbsName[] = "Harbour Light BBS";

// What the caller sees at each prompt of a visit (trailing blanks left out:
// the rendered rows do not keep them).
inline constexpr char kTitlePrompt[] = "<Press enter to continue>";
inline constexpr char kMenuPrompt[] = "Press the number of your selection (";
inline constexpr char kKeyPrompt[] = "Title key:";
inline constexpr char kBrowseMenu[] = "(B)rowse, (P)revious, (S)earch again, (Q)uit,";
inline constexpr char kResultListPrompt[] = "Enter Record # to display, <Enter> to Continue,";
inline constexpr char kFirstKeywordPrompt[] = "Enter first keyword :";
inline constexpr char kSecondKeywordPrompt[] = "Enter second keyword:";
inline constexpr char kModePrompt[] = "Enter choice:";
inline constexpr char kFoundMenu[] = "(P)revious, (S)earch again, (Q)uit,";
inline constexpr char kNotFound[] = "Sorry that record was not found.";
inline constexpr char kChatGreeting[] = "Hello!  This is Pat,";
inline constexpr char kF10[] = "\x1b[21~";

// The title of record `number` (0-based) as the table holds it.
std::string bookTitle(int number);

// Makes CATALOG.DBF (with CATALOG.DBT), TITLE.NDX and YEAR.NDX in
// `directory` with `records` records, using build/tarnwell-makedb. Throws
// when the tool fails.
void makeCatalogDatabase(const std::string& directory, int records);

// The same from the rows of `csv` (its first line the catalogue's fields),
// written to `csvName` in `directory` first.
void makeCatalogFromCsv(const std::string& directory, const std::string& csvName,
                        const std::string& csv);

// The definition file naming the table and indexes at `databaseDirectory`
// (absolute, so that many doors can share one database), and the title,
// menu, search screen and layout files, all written into the door's
// directory.
void writeCatalogFiles(DoorProcess& door, const std::string& databaseDirectory);

// TARNWELL.DEF for this catalogue; the drop file at `dropFilePath`.
std::string catalogConfig(const std::string& dropFilePath, std::string_view minimumSecurity = "0");

// DORINFO1.DEF of a caller with ANSI colour and security 10.
std::string catalogDorInfo();

// Writes the database, the catalogue files, TARNWELL.DEF and DORINFO1.DEF
// into the door's directory; does not start the door.
void prepareCatalogVisit(DoorProcess& door, int records = 40);

// One answer and the text that shows the door has reached the next prompt.
struct VisitStep {
    std::string send;
    std::string waitFor;
};

// The steps from the start of the door to the title, the search menu, the
// key prompt, the browse menu (a seek of a title that exists) and so on.
std::vector<VisitStep> stepsToTitle();
std::vector<VisitStep> stepsToMenu();
std::vector<VisitStep> stepsToKeyPrompt();
std::vector<VisitStep> stepsToBrowseMenu(int record = 10);

// Starts the door and takes the steps; false (with a message on stderr
// naming the step) when a prompt did not come.
bool walkTo(DoorProcess& door, const std::vector<VisitStep>& steps);

// Sends an answer, then waits until the door has answered and its output
// has rested for a moment (at most a few seconds): for screens that redraw
// only a part of themselves.
void answerAndSettle(DoorProcess& door, std::string_view text);

// Whether the screen that `bytes` (the raw console output) drew showed
// `text` at any moment, not only at the end: for a message a later clear
// wiped out. The text may run on from one row into the next.
bool sysopScreenEverShowed(std::string_view bytes, std::string_view text);

// The trap's message for a file that cannot be read as it should be, as
// the sysop's screen showed it; empty when none was shown.
std::string trapMessageShown(const DoorProcess& door);

// A visit that ended normally: no error entry went to the caller, none was
// written to ERRORS.DOR, the sysop was shown no trap message, and nothing
// was written to standard error.
void expectNoErrorShownOrLogged(const DoorProcess& door);

// Whether `text` stands on the screen, also when it runs on from the end of
// one row into the next.
bool screenShowsWrapped(const VtermScreen& screen, std::string_view text);

// The rows of a screen that hold any text, joined by " | ", for reports.
std::string screenSummary(const VtermScreen& screen);

}  // namespace tarnwell::testing
