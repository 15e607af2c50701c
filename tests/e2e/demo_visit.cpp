/*
 * Prepares a demo visit and plays the caller's part in it. setUpDemo has to run before the door is
 * started, as it supplies the files and settings the door starts with; the text from dorInfoCaller
 * is left for the test to write under the name in config.dropFile. After the start, answer takes
 * the running door through one prompt at a time.
 */
#include "e2e/demo_visit.h"

#include <filesystem>

namespace tarnwell::testing {

void setUpDemo(DoorProcess& door, const DemoConfig& config) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(fs::path(TARNWELL_BINARY_DIR) / "demo")) {
        fs::copy(entry.path(), fs::path(door.directory()) / entry.path().filename(),
                 fs::copy_options::overwrite_existing);
    }
    // An item is known by its place, so an empty one must still give its line and the order must
    // stay.
    const std::string items[] = {"Sue",
                                 "Sysop",
                                 config.dropFile,
                                 config.port,
                                 kDemoBoard,
                                 "ELEMENTS.DEF",
                                 "TITLE.TXT",
                                 "2",
                                 "MENU.SCR",
                                 "LAYOUT.LAY",
                                 config.idleMinutes,
                                 config.timeLimitMinutes,
                                 config.minimumSecurity};
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    door.writeFile("TARNWELL.DEF", text);
}

std::string dorInfoCaller(int graphics) {
    const std::string lines[] = {"HARBOUR LIGHT",
                                 "SUE",
                                 "SYSOP",
                                 "COM1",
                                 "2400 BAUD,N,8,1",
                                 "0",
                                 "ADA",
                                 "lovelace",
                                 "London",
                                 std::to_string(graphics),
                                 "10",
                                 "60"};
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

bool answer(DoorProcess& door, const std::string& prompt, const std::string& text) {
    // The screen's rows lose their trailing blanks.
    const std::string shown = prompt.substr(0, prompt.find_last_not_of(' ') + 1);
    // A prompt "Title: " is looked for as "Title:"; one of blanks alone becomes empty and matches
    // at once. Nothing is typed after a failed wait.
    if (!door.waitForCallerText(shown)) return false;
    door.sendToCaller(text + "\r");
    return true;
}

}  // namespace tarnwell::testing
