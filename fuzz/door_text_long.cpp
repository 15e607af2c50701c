// The door's text files at their largest: a short input grows into a file of
// up to 4 MB (the door reads 1 MB of a file at most; the text reader itself
// is given all of it), so that every run meets lines and items of megabytes
// or hundreds of thousands of short entries. Byte 0 picks the reader (the
// text reader's items to the end, TARNWELL.DEF, the definition file, a
// screen file, a layout file, the title file); two bytes (low first) and a
// shift of 0 to 6 the length; the rest is the piece repeated to that length. Every reader must
// end, and within the time a run may take: work that grows with the square
// of the file shows here as a hang.
#include <algorithm>
#include <cstdint>
#include <string>

#include "browser/database_setup.h"
#include "browser/record_view.h"
#include "browser/screen_file.h"
#include "browser/title_screen.h"
#include "common/text_reader.h"
#include "doorfiles/config_file.h"
#include "fuzz_bytes.h"
#include "startup/startup_files.h"
#include "support/door_fixture.h"

using namespace tarnwell;

namespace {

constexpr size_t kMostBytes = 4 << 20;

std::string grown(const std::string& piece, size_t length) {
    std::string text;
    text.reserve(length);
    while (text.size() < length) text.append(piece, 0, std::min(piece.size(), length - text.size()));
    return text;
}

// The items to the end: each takes at least one byte, so the count is
// bounded by the size.
void readAllItems(const std::string& text) {
    TextReader reader(text);
    size_t items = 0;
    while (!reader.atEndOfEntries()) {
        reader.lineOfNextEntry();
        reader.readItem();
        if (++items > text.size() + 1) __builtin_trap();
    }
}

void readWith(uint8_t reader, const std::string& text) {
    const std::string file = text.substr(0, kMaxWholeFileBytes);  // what readFile gives
    switch (reader % 6) {
        case 0:
            readAllItems(text);
            break;
        case 1: {
            fuzz::FuzzDoor f;
            f.fake.files.files[kConfigFileName] = file;
            readConfig(f.door);
            break;
        }
        case 2:
            readDefinitionText(file, reader / 6 % 16);
            break;
        case 3: {
            testing::DoorFixture f;
            f.fake.files.files["MENU.SCR"] = file;
            showScreenFile(f.door, "MENU.SCR");
            break;
        }
        case 4:
            readLayoutEntries(file);
            break;
        case 5: {
            testing::DoorFixture f;
            f.door.config.titleScreenFile = "TITLE.TXT";
            f.fake.files.files["TITLE.TXT"] = file;
            f.fake.line.type("\r");
            titleScreen(f.door);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t reader = in.byte();
    // A 16-bit count shifted by 0 to 6 places: lengths of every order of
    // size, up to 4 MB, so that runs of small files keep the rate up.
    const size_t count = in.word();
    const size_t length = std::min(kMostBytes, count << (in.byte() % 7));
    const std::string piece = in.rest();
    if (piece.empty()) return 0;
    try {
        readWith(reader, grown(piece, length));
    } catch (const RunTimeError&) {
        // A file cut short or empty: the trap's business.
    } catch (const ProgramEnd&) {
        // The title screen's caller left: the visit ended.
    }
    return 0;
}
