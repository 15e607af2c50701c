// readLine on arbitrary caller bytes: a Door in ComDevice mode (or FOSSIL)
// whose caller types the fuzzer's bytes, read as a series of answers. The
// first byte picks the set-up; once the bytes run out the caller hangs up
// (or falls silent past the idle limit), so every run ends with the input.
// With bit 4 the sysop opens a chat (F10) first: the caller's bytes go to
// the chat until ESC, the rest to the answers.
#include <cstdint>
#include <string>

#include "answer_check.h"
#include "console/console.h"
#include "fuzz_bytes.h"
#include "support/door_fixture.h"
#include "terminal/input.h"

using namespace tarnwell;

namespace {

constexpr int kMaxAnswers = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t setup = in.byte();
    testing::DoorFixture f;
    if (setup & 1) f.makePlain();
    if (setup & 2) f.door.session.caller.localDisplay = 0;
    if (setup & 4) f.makeFossil();
    const bool silentCaller = (setup & 8) != 0;
    if (setup & 16) {
        f.door.sysopKeys.enabled = true;
        f.fake.console.pressKey(std::string(1, '\0') + scan::kF10);
    }
    f.fake.line.type(in.rest());
    f.fake.clock.onIdle = [&f, silentCaller] {
        if (!f.fake.line.toDoor.empty()) return;
        // A chat has no idle limit (the sysop ends it), so a silent caller
        // hangs up there instead.
        if (silentCaller && !f.door.sysopKeys.chatRunning) {
            f.fake.clock.advance(3600);  // past the idle limit at once
        } else {
            f.fake.line.carrier = false;
        }
    };
    try {
        for (int i = 0; i < kMaxAnswers; ++i) checkAnswer(readLine(f.door));
    } catch (const ProgramEnd&) {
        return 0;  // the visit ended: hang-up or idle limit
    } catch (const RunTimeError&) {
        return 0;
    }
    return 0;
}
