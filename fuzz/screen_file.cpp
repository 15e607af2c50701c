// Screen files: items of row, column and text, shown at their places to a
// remote ANSI caller. Whatever the rows and columns say, the showing ends and
// stays on the screen model.
#include <cstdint>

#include "browser/screen_file.h"
#include "fuzz_bytes.h"
#include "support/door_fixture.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::DoorFixture f;
    f.fake.files.files["MENU.SCR"] = fuzz::FuzzBytes(data, size).rest();
    try {
        showScreenFile(f.door, "MENU.SCR");
    } catch (const RunTimeError&) {
        // An empty or cut-short file: the trap's business.
    }
    const LocalScreen& screen = f.fake.console.screen();
    if (screen.cursorRow() < 1 || screen.cursorRow() > LocalScreen::kRows) __builtin_trap();
    return 0;
}
