/*
 * Turns file texts into SHA-256 checksums, keeps those in a small text record, and compares two
 * texts line by line. The record makes a round trip: its text is written one checksum and name to
 * a line and read back into a map keyed by upper-cased name, so a later run can look up a file and
 * see whether its checksum still matches. The comparison uses the same line splitter as the record
 * reader but no checksums. Nothing here touches the disk or keeps state between calls; callers
 * pass in texts and get values back.
 */
#include "makedb/door_record.h"

#include <cstdint>
#include <cstring>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

// SHA-256 as FIPS 180-4 defines it.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t rotateRight(uint32_t x, int n) {
    // n must be 1 to 31: a 32-bit value shifted by 32 is undefined, which n = 0 would cause.
    return (x >> n) | (x << (32 - n));
}

// Mixes one block of exactly 64 bytes into the state. Each block starts from the state the last
// one left, so blocks must come in order.
void compress(uint32_t (&state)[8], const unsigned char* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Shifts put the first byte highest on any machine: a block starting "abc" and 0x80 gives
        // w[0] = 0x61626380.
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 =
            rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 =
            rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        const uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        // Oldest first, so that each variable is copied before it is overwritten; t1 and t2
        // already hold what is needed of the old values.
        h = g, g = f, f = e, e = d + t1;
        d = c, c = b, b = a, a = t1 + t2;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The lines of a text, without their line ends (CR LF, CR or LF).
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one end: in "A\r\n\r\nB" the starts are 0, 3 and 5, giving "A", an empty
        // line and "B". An end at the very end of the text adds no empty line after it.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    // The views point into `text`, which must outlive them.
    return lines;
}

// Texts longer than this many lines together are not compared line by line.
constexpr size_t kMostComparedLines = 4000;

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t at = 0;
    for (; at + 64 <= bytes.size(); at += 64) {
        compress(state, reinterpret_cast<const unsigned char*>(bytes.data() + at));
    }
    // The last bytes, a 1 bit, zeros, and the length in bits.
    unsigned char tail[128] = {};
    const size_t left = bytes.size() - at;
    std::memcpy(tail, bytes.data() + at, left);
    tail[left] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes of room: 55 bytes left over still fit one
    // block, 56 need a second.
    const size_t tailLength = left + 9 <= 64 ? 64 : 128;
    const uint64_t bits = uint64_t(bytes.size()) * 8;
    for (int k = 0; k < 8; ++k)
        tail[tailLength - 1 - k] = static_cast<unsigned char>(bits >> (8 * k));
    compress(state, tail);
    if (tailLength == 128) compress(state, tail + 64);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint32_t word : state) {
        // Highest digit first, with leading zeros kept, so the result is 64 characters long, the
        // fixed width readDoorRecord counts on.
        for (int shift = 28; shift >= 0; shift -= 4) hex += kDigits[(word >> shift) & 15];
    }
    return hex;
}

DoorRecord readDoorRecord(std::string_view text) {
    DoorRecord record;
    for (const std::string_view line : linesOf(text)) {
        // A usable line has 64 digits, a space, a space or '*', then at least one character of
        // name, hence 67. Other lines are skipped, so a text with none gives an empty record.
        if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) continue;
        const std::string_view checksum = line.substr(0, 64);
        bool hex = true;
        for (const char c : checksum) hex = hex && isHexDigit(c);
        const std::string name = trimBlanks(line.substr(66));
        // When a name comes twice, in whatever case, the later line wins.
        if (hex && !name.empty()) record[upperCase(name)] = std::string(checksum);
    }
    return record;
}

std::string doorRecordText(const DoorRecord& record, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        const auto found = record.find(upperCase(name));
        // Names the record lacks are left out.
        if (found != record.end()) text += found->second + "  " + name + "\n";
    }
    return text;
}

std::vector<std::string> lineChanges(std::string_view was, std::string_view now, size_t most) {
    const std::vector<std::string_view> a = linesOf(was), b = linesOf(now);
    // The bound keeps the table below to about 4 million cells, and its counts, at most 2000,
    // within uint16_t.
    if (a.size() + b.size() > kMostComparedLines) {
        return {"(" + countOf(a.size(), "line", "lines") + " against " +
                countOf(b.size(), "line", "lines") + ": too long to show line by line)"};
    }
    // The longest common subsequence, from the ends: common[i][j] for a[i..]
    // and b[j..].
    const size_t n = a.size(), m = b.size();
    std::vector<uint16_t> common((n + 1) * (m + 1), 0);
    const auto at = [&](size_t i, size_t j) -> uint16_t& { return common[i * (m + 1) + j]; };
    // Backwards, because each cell needs the row below and the column to the right; the extra last
    // row and column stay 0.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? uint16_t(at(i + 1, j + 1) + 1)
                                    : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::vector<std::string> changes;
    size_t more = 0;
    const auto add = [&](char sign, std::string_view line) {
        if (changes.size() < most) {
            changes.push_back(std::string(1, sign) + " " + std::string(line));
        } else {
            ++more;
        }
    };
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            ++i, ++j;
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            add('-', a[i++]);
        } else {
            add('+', b[j++]);
        }
    }
    // Comes on top of `most`: with 30 allowed, 35 changes give 30 lines and "... and 5 more
    // lines".
    if (more > 0) changes.push_back("... and " + countOf(more, "more line", "more lines"));
    return changes;
}

}  // namespace tarnwell
