// readLine for a caller whose terminal speaks UTF-8 (/U): the fuzzer's bytes
// are what the caller types, decoded from UTF-8 to code page 437 (broken,
// cut-short and unknown sequences included). The first byte picks the set-up
// as in read_line (bits 0-3); the caller hangs up, or falls silent past the
// idle limit, once the bytes run out. An answer keeps readLine's promises,
// and everything the door sends the caller is valid UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "answer_check.h"
#include "fuzz_bytes.h"
#include "support/door_fixture.h"
#include "terminal/caller_lines.h"
#include "terminal/input.h"

using namespace tarnwell;

namespace {

constexpr int kMaxAnswers = 32;

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool validUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return false;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t setup = in.byte();
    testing::DoorFixture f;
    f.door.session.lineSpec.utf8Caller = true;
    installCallerLine(f.door);  // the UTF-8 filter comes with the line
    f.openTheLine();
    if (setup & 1) f.makePlain();
    if (setup & 2) f.door.session.caller.localDisplay = 0;
    if (setup & 4) f.makeFossil();
    const bool silentCaller = (setup & 8) != 0;
    f.fake.line.type(in.rest());
    f.fake.clock.onIdle = [&f, silentCaller] {
        if (!f.fake.line.toDoor.empty()) return;
        if (silentCaller) {
            f.fake.clock.advance(3600);  // past the idle limit at once
        } else {
            f.fake.line.carrier = false;
        }
    };
    try {
        for (int i = 0; i < kMaxAnswers; ++i) checkAnswer(readLine(f.door));
    } catch (const ProgramEnd&) {
    } catch (const RunTimeError&) {
    }
    if (!validUtf8(f.fake.line.sent)) __builtin_trap();
    return 0;
}
