#include "common/cp437.h"

#include <iconv.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "common/byte_words.h"

namespace tarnwell {

const char32_t kCp437ToUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
    if (codePoint < 32 || codePoint == 127) return static_cast<uint8_t>(codePoint);
    static const std::unordered_map<char32_t, uint8_t> reverse = [] {
        std::unordered_map<char32_t, uint8_t> map;
        for (int b = 255; b >= 1; --b) map[kCp437ToUnicode[b]] = static_cast<uint8_t>(b);
        return map;
    }();
    const auto found = reverse.find(codePoint);
    if (found == reverse.end()) return std::nullopt;
    return found->second;
}

std::string utf8Encode(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

size_t utf8SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

size_t asciiLength(std::string_view text) {
    const char* bytes = text.data();
    const size_t size = text.size();
    size_t length = 0;
    // Eight bytes at a time while none has its top bit set.
    while (length + 8 <= size && !holdsHighByte(wordAt(bytes + length))) length += 8;
    while (length < size && static_cast<unsigned char>(bytes[length]) < 0x80) ++length;
    return length;
}

std::optional<Utf8Character> decodeUtf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<uint8_t>(text[0]);
    const size_t length = utf8SequenceLength(lead);
    if (length == 0 || length > text.size()) return std::nullopt;
    if (length == 1) return Utf8Character{lead, 1};
    char32_t point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Character{point, length};
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b < 32 || b == 127) {
            out.push_back(static_cast<char>(b));
        } else {
            out += utf8Encode(kCp437ToUnicode[b]);
        }
    }
    return out;
}

namespace {

// The nearest code page 437 form of a character, through the C library's
// transliterating iconv. Its tables are those of the locale: the plain C
// locale knows only a few (curly quotes, dashes), C.UTF-8 knows the
// letters with marks too (ø, ō, č), so the conversion runs in C.UTF-8
// for this thread alone, leaving the program's locale as it is. One
// converter per thread, opened the first time it is needed.
class Transliterator {
public:
    Transliterator()
        : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))),
          converter_(iconv_open("CP437//TRANSLIT", "UTF-8")) {}
    ~Transliterator() {
        if (converter_ != iconv_t(-1)) iconv_close(converter_);
        if (locale_ != locale_t(0)) freelocale(locale_);
    }
    Transliterator(const Transliterator&) = delete;
    Transliterator& operator=(const Transliterator&) = delete;

    // Appends the nearest form of the one character `utf8` to `out`; false
    // when it has none (glibc then gives "?").
    bool nearest(std::string_view utf8, std::string& out) {
        if (converter_ == iconv_t(-1)) return false;
        const locale_t previous = locale_ != locale_t(0) ? uselocale(locale_) : locale_t(0);
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* in = const_cast<char*>(utf8.data());
        size_t inLeft = utf8.size();
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t converted = iconv(converter_, &in, &inLeft, &to, &toLeft);
        iconv(converter_, nullptr, nullptr, &to, &toLeft);
        if (previous != locale_t(0)) uselocale(previous);
        const std::string_view form(buffer, size_t(to - buffer));
        if (converted == size_t(-1) || inLeft != 0 || form.empty() ||
            form.find_first_not_of('?') == std::string_view::npos) {
            return false;
        }
        for (char c : form) {
            if (static_cast<unsigned char>(c) < 32) return false;
        }
        out += form;
        return true;
    }

private:
    locale_t locale_;
    iconv_t converter_;
};

// Decodes UTF-8 into code page 437. A character the code page lacks gets
// its nearest form with `transliterate`; else, or when it has none, it
// becomes `unmapped`, or when that is 0 the conversion fails. False with
// `problem` for text that is not valid UTF-8 (an overlong form, a surrogate,
// a cut sequence) or a character left without a form. `replaced` counts the
// characters given a near form or `unmapped`.
bool convertUtf8(std::string_view text, bool transliterate, char unmapped, std::string& out,
                 uint64_t& replaced, std::string& problem) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        // ASCII is its own code page 437 form: each run of it is copied whole.
        const size_t ascii = asciiLength(text.substr(i));
        out.append(text.data() + i, ascii);
        i += ascii;
        if (i == text.size()) break;
        const std::optional<Utf8Character> character = decodeUtf8(text.substr(i));
        if (!character) {
            problem = "not valid UTF-8";
            return false;
        }
        const char32_t point = character->codePoint;
        const size_t length = character->length;
        if (const auto byte = unicodeToCp437(point)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            thread_local Transliterator transliterator;
            if (!transliterate || !transliterator.nearest(text.substr(i, length), out)) {
                if (unmapped == 0) {
                    char code[16];
                    std::snprintf(code, sizeof code, "U+%04X", unsigned(point));
                    problem = std::string("the character ") + code + " has no code page 437 form" +
                              (transliterate ? " (nor a near one)" : "");
                    return false;
                }
                out.push_back(unmapped);
            }
            ++replaced;
        }
        i += length;
    }
    return true;
}

}  // namespace

bool utf8ToCp437(std::string_view text, bool transliterate, std::string& out, uint64_t& replaced,
                 std::string& problem) {
    return convertUtf8(text, transliterate, 0, out, replaced, problem);
}

std::string boardTextToCp437(std::string_view text) {
    bool wide = false;
    for (const char c : text) wide = wide || static_cast<unsigned char>(c) >= 0x80;
    if (!wide) return std::string(text);
    std::string out;
    uint64_t replaced = 0;
    std::string problem;
    if (!convertUtf8(text, true, '?', out, replaced, problem)) return std::string(text);
    return out;
}

}  // namespace tarnwell
