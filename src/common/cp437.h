// Code page 437, the character set of the door's texts, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

// The Unicode code point of each code page 437 byte. Bytes 1 to 31 and 127
// map to the glyphs the PC's screen showed for them (smiley, card suits,
// arrows, ...); byte 0 maps to U+0000.
extern const char32_t kCp437ToUnicode[256];

// The code page 437 byte for a code point, when it has one. Control
// characters 0 to 31 and 127 map to themselves, so that text with line ends
// converts both ways; the glyphs of bytes 1 to 31 map to those bytes too.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

// The UTF-8 form of one code point.
std::string utf8Encode(char32_t codePoint);

// The length of the UTF-8 sequence that `lead` begins: 1 for ASCII, 2 for
// C2h to DFh, 3 for E0h to EFh, 4 for F0h to F4h; 0 for a byte that begins
// none (a continuation byte 80h to BFh, C0h and C1h, which could only begin
// an overlong form, and F5h and above, which could only begin a code point
// past U+10FFFF).
size_t utf8SequenceLength(uint8_t lead);

// The length of the run of ASCII bytes (below 80h) that `text` begins with.
size_t asciiLength(std::string_view text);

// One character decoded from UTF-8, and the bytes it took.
struct Utf8Character {
    char32_t codePoint = 0;
    size_t length = 0;
};

// The character the UTF-8 text begins with; none when the text is empty or
// does not begin with a whole valid sequence (a byte that begins none, a
// missing continuation byte, an overlong form, a surrogate).
std::optional<Utf8Character> decodeUtf8(std::string_view text);

// Code page 437 text as UTF-8, byte by byte through kCp437ToUnicode, except
// that bytes below 32 and 127 stay as they are (they are control codes on a
// line or in a file, not glyphs).
std::string cp437ToUtf8(std::string_view text);

// UTF-8 text in code page 437. A character the code page lacks gets its
// nearest form with `transliterate` (the C library's transliteration:
// curly quotes become straight ones, a dash "--", "ø" "o"), `replaced`
// counting them. False with `problem` ("not valid UTF-8", "the character
// U+4E2D has no code page 437 form (nor a near one)") otherwise.
bool utf8ToCp437(std::string_view text, bool transliterate, std::string& out, uint64_t& replaced,
                 std::string& problem);

// A text from a board that may store UTF-8 (a caller's name): when it is
// valid UTF-8 holding a byte above 127, its code page 437 form, characters
// the code page lacks in their nearest form or "?" when they have none;
// otherwise (plain ASCII, or code page 437 already) the text as it is.
std::string boardTextToCp437(std::string_view text);

}  // namespace tarnwell
