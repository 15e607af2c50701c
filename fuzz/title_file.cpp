// The title screen file, shown to a remote ANSI caller who then presses
// Enter: any number and length of lines.
#include <cstdint>

#include "browser/title_screen.h"
#include "fuzz_bytes.h"
#include "support/door_fixture.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::DoorFixture f;
    f.door.config.titleScreenFile = "TITLE.TXT";
    f.fake.files.files["TITLE.TXT"] = fuzz::FuzzBytes(data, size).rest();
    f.fake.line.type("\r");
    try {
        if (titleScreen(f.door) != Screen::SearchMenu) __builtin_trap();
    } catch (const RunTimeError&) {
        // An empty file: the trap's business.
    } catch (const ProgramEnd&) {
        __builtin_trap();  // nothing in a title file may end the visit
    }
    return 0;
}
