// Display layout files: entries of field number, row, column and label. Each
// entry's label is placed and wrapped as a field's text would be (the label
// doubling as the text, and as a memo for odd field numbers), so that any
// row, column and length the file holds goes through the wrap, which must
// always end.
#include <algorithm>
#include <cstdint>

#include "browser/record_view.h"
#include "fuzz_bytes.h"
#include "support/door_fixture.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::DoorFixture f;
    f.door.time.clockStarted = false;  // no time checks: the wrap alone is under test
    std::vector<LayoutEntry> entries;
    try {
        entries = readLayoutEntries(fuzz::FuzzBytes(data, size).rest());
    } catch (const RunTimeError&) {
        return 0;  // an entry cut short: the trap's business
    }
    for (const LayoutEntry& entry : entries) {
        const std::string text = entry.label + entry.label;
        const PlacedText placed = placeText(f.door, text, entry.row, entry.column,
                                            entry.label.size(), entry.field % 2 != 0);
        // Each wrapped line takes at least one character or one row, and the
        // wrap ends below row 22.
        const long rowsLeft = 23L - std::min(entry.row, 22);
        const long most = 1 + std::max(static_cast<long>(text.size()), rowsLeft);
        if (placed.lineCount < 1 || placed.lineCount > most) __builtin_trap();
    }
    return 0;
}
