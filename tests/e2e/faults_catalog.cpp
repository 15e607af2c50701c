/*
 * Builds the files of a test catalogue, drives a door through its prompts and inspects what its
 * screens showed. Rows are generated as CSV text and handed to an outside tool that makes the
 * table and indexes; the definition, screen and drop files are written as plain text beside them.
 * The paths through a visit are lists of steps, each list extending the shorter one before it, and
 * walkTo plays them. The files must be in place before walkTo, because it starts the door. The
 * screen checks replay or read the door's collected output and so can run after it has ended.
 */
#include "e2e/faults_catalog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace tarnwell::testing {

std::string bookTitle(int number) {
    // Zero padding makes the titles sort as their numbers do up to 999: "Book 009" comes before
    // "Book 010".
    char text[16];
    std::snprintf(text, sizeof text, "Book %03d", number);
    return text;
}

void makeCatalogFromCsv(const std::string& directory, const std::string& csvName,
                        const std::string& csv) {
    const std::string csvPath = directory + "/" + csvName;
    FILE* out = std::fopen(csvPath.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + csvPath);
    std::fwrite(csv.data(), 1, csv.size(), out);
    // Closed before the tool runs, so that buffered rows are in the file when it is read.
    std::fclose(out);
    // The paths stand in single quotes for the shell, so `directory` and `csvName` must not
    // contain one. Only standard output is discarded; the tool's messages on standard error still
    // show.
    const std::string command = std::string(TARNWELL_BINARY_DIR) +
                                "/tarnwell-makedb --index 'TITLE=" + directory +
                                "/TITLE.NDX' --index 'YEAR=" + directory + "/YEAR.NDX' '" +
                                csvPath + "' '" + directory + "/CATALOG.DBF' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void makeCatalogDatabase(const std::string& directory, int records) {
    std::string csv = "TITLE:C:20,YEAR:N:4,WORDS:C:30,NOTES:M\n";
    for (int i = 0; i < records; ++i) {
        // Every record has memo text, long enough to wrap on some.
        std::string notes = "Notes on " + bookTitle(i) + ".";
        // Adds 0 to 6 sentences: record 7 gets none, record 13 gets six.
        for (int words = 0; words < i % 7; ++words) notes += " More about the voyage and the sea.";
        // Record 8 becomes "Book 008", 1808, "BOOK WORD8": BOOK matches every record, while the
        // numbered word tells records apart.
        csv += bookTitle(i) + "," + std::to_string(1800 + i) + ",BOOK WORD" + std::to_string(i) +
               ",\"" + notes + "\"\n";
    }
    makeCatalogFromCsv(directory, "CATALOG.CSV", csv);
}

void writeCatalogFiles(DoorProcess& door, const std::string& databaseDirectory) {
    // Field 3 is the keyword field (101); field 4 the memo.
    door.writeFile("CATALOG.DEF", databaseDirectory + "/CATALOG.DBF\n" + databaseDirectory +
                                      "/TITLE.NDX\n" + databaseDirectory +
                                      "/YEAR.NDX\n1,0,0\n2,0,0\n101,0,0\n5,0,0\n");
    door.writeFile("TITLE.TXT", "THE CATALOGUE\nof the harbour library\n");
    door.writeFile("MENU.SCR",
                   "5,20,\"1. By title\"\n6,20,\"2. By year\"\n7,20,\"3. By keyword\"\n");
    // Uses the constant that stepsToKeyPrompt waits for, so the screen and the wait cannot drift
    // apart.
    door.writeFile("MENU1.SCR", std::string("10,20,\"") + kKeyPrompt + " \"\n");
    door.writeFile("MENU2.SCR", "10,20,\"Year key: \"\n");
    door.writeFile("MENU3.SCR", "2,20,\"Keyword search\"\n");
    const char layout[] =
        "0,2,5,\"Catalogue record\"\n1,5,5,\"Title: \"\n2,6,5,\"Year: \"\n"
        "3,7,5,\"Words: \"\n4,9,5,\"Notes: \"\n";
    for (const char* name : {"LAYOUT1.LAY", "LAYOUT2.LAY", "LAYOUT3.LAY"}) {
        door.writeFile(name, layout);
    }
}

// One item per line, in this order. The first also stands in kChatGreeting, so change both
// together.
std::string catalogConfig(const std::string& dropFilePath, std::string_view minimumSecurity) {
    const std::string items[] = {"Pat",
                                 "Morgan",
                                 dropFilePath,
                                 "COM1",
                                 kFaultBbsName,
                                 "CATALOG.DEF",
                                 "TITLE.TXT",
                                 "2",
                                 "MENU.SCR",
                                 "LAYOUT.LAY",
                                 "5",
                                 "30",
                                 std::string(minimumSecurity)};
    std::string out;
    for (const auto& item : items) out += item + "\n";
    return out;
}

std::string catalogDorInfo() {
    const char* lines[] = {"HARBOUR LIGHT",   "PAT", "MORGAN", "COM1",
                           "2400 BAUD,N,8,1", "0",   "JOHN",   "o'brien",
                           "Springfield",     "2",   "10",     "60"};
    std::string out;
    for (const char* line : lines) out += std::string(line) + "\r\n";
    return out;
}

void prepareCatalogVisit(DoorProcess& door, int records) {
    makeCatalogDatabase(door.directory(), records);
    writeCatalogFiles(door, door.directory());
    door.writeFile("TARNWELL.DEF", catalogConfig(door.pathOf("DORINFO1.DEF")));
    door.writeFile("DORINFO1.DEF", catalogDorInfo());
}

std::vector<VisitStep> stepsToTitle() {
    // Nothing is sent: the title comes up by itself once the door starts.
    return {{"", kTitlePrompt}};
}

std::vector<VisitStep> stepsToMenu() {
    auto steps = stepsToTitle();
    steps.push_back({"\r", kMenuPrompt});
    return steps;
}

std::vector<VisitStep> stepsToKeyPrompt() {
    auto steps = stepsToMenu();
    steps.push_back({"1\r", kKeyPrompt});
    return steps;
}

// `record` must be below the number of records made, or the seek finds no such title and the
// browse menu is not reached.
std::vector<VisitStep> stepsToBrowseMenu(int record) {
    auto steps = stepsToKeyPrompt();
    steps.push_back({bookTitle(record) + "\r", kBrowseMenu});
    return steps;
}

bool walkTo(DoorProcess& door, const std::vector<VisitStep>& steps) {
    door.start();
    for (const auto& step : steps) {
        if (!step.send.empty()) door.sendToCaller(step.send);
        if (!door.waitForCallerText(step.waitFor)) {
            std::cerr << "the door did not reach \"" << step.waitFor << "\"\n"
                      << door.callerScreen().dump();
            return false;
        }
    }
    return true;
}

void answerAndSettle(DoorProcess& door, std::string_view text) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    // Counted before sending; a quick answer would otherwise be taken for old output and the first
    // wait would run its full three seconds.
    const size_t before = door.callerBytes().size();
    door.sendToCaller(text);
    door.waitUntil([&] { return door.callerBytes().size() > before; }, milliseconds(3000));
    size_t seen = door.callerBytes().size();
    auto changedAt = steady_clock::now();
    // Each new output restarts the 150 ms of rest: bytes at 0, 100 and 200 ms end the wait at
    // about 350 ms. With the first wait, the limits add up to about six seconds, and running out
    // of time is not reported.
    door.waitUntil(
        [&] {
            if (door.callerBytes().size() != seen) {
                seen = door.callerBytes().size();
                changedAt = steady_clock::now();
            }
            return steady_clock::now() - changedAt > milliseconds(150);
        },
        milliseconds(3000));
}

bool sysopScreenEverShowed(std::string_view bytes, std::string_view text) {
    // Looked at before every control byte: a text is whole by then, even when
    // the next sequence erases it.
    VtermScreen screen(25, 80);
    std::string pending;
    size_t from = 0;
    // Runs one past the end, so that text with no control byte after it is drawn and checked too.
    for (size_t at = 0; at <= bytes.size(); ++at) {
        // The cast keeps UTF-8 bytes from 0x80 up from counting as control bytes where char is
        // signed.
        if (at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x20) continue;
        if (at > from) {
            screen.feed(utf8ToCp437(bytes.substr(from, at - from), pending));
            if (screenShowsWrapped(screen, text)) return true;
        }
        // The control byte opens the next piece: "AB\r\nCD" is fed as "AB", "\r", "\nCD".
        from = at;
    }
    return false;
}

bool screenShowsWrapped(const VtermScreen& screen, std::string_view text) {
    std::string rows;
    for (int row = 1; row <= 25; ++row) {
        std::string line = screen.row(row);
        // Rows come without trailing blanks; padding to the full width keeps columns true across
        // the join. A 21-character text starting in column 71 has ten characters in one row and
        // eleven in the next, and is still found.
        line.resize(80, ' ');
        rows += line;
    }
    return rows.find(text) != std::string::npos;
}

std::string screenSummary(const VtermScreen& screen) {
    std::string out;
    for (int row = 1; row <= 25; ++row) {
        const std::string text = screen.row(row);
        if (text.find_first_not_of(' ') == std::string::npos) continue;
        if (!out.empty()) out += " | ";
        out += text;
    }
    return out;
}

// Replays the whole sysop output once per text and returns the first match in list order, not the
// first shown. The comparison is exact, so the spellings must stay as the door prints them.
std::string trapMessageShown(const DoorProcess& door) {
    for (const char* text :
         {"Unable to find/open ", "There's an extra line in ", "ERROR WITH PCBoard.SYS FILE: ",
          "ERROR WITH WILDCAT'S CALLINFO.BBS FILE ", "ERRROR WITH DORINFOx.DEF FILE ",
          "ERRROR WITH RBBS's MESSAGE FILE ", "ERROR WITH OPUS's "}) {
        if (sysopScreenEverShowed(door.sysopBytes(), text)) return text;
    }
    return "";
}

void expectNoErrorShownOrLogged(const DoorProcess& door) {
    EXPECT_EQ(door.callerBytes().find("Error >"), std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
    EXPECT_EQ(trapMessageShown(door), "");
    EXPECT_EQ(door.sysopBytes().find("tarnwell: "), std::string::npos)
        << ::testing::PrintToString(door.sysopBytes());
}

}  // namespace tarnwell::testing
