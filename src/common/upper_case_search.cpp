#include "common/upper_case_search.h"

#include <cstddef>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tarnwell {

namespace {

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the bytes of `word` after its first stand at `here`, upper-cased.
bool restMatches(const char* here, std::string_view word) {
    for (size_t i = 1; i < word.size(); ++i) {
        if (upperAscii(here[i]) != word[i]) return false;
    }
    return true;
}

// Whether the word starts at one of the `places` (all but its first byte
// tried by restMatches) whose bits are set in `mask`, the lowest bit `place`.
bool anyPlaceMatches(const char* text, size_t place, unsigned mask, std::string_view word) {
    while (mask != 0) {
        if (restMatches(text + place + size_t(__builtin_ctz(mask)), word)) return true;
        mask &= mask - 1;
    }
    return false;
}

// The block searches below look at a block of places at once: a place is
// tried only when the word's first and last bytes stand there once upper-
// cased, that is as they are or, for a letter, in lower case (upperAscii
// changes a-z alone). The last block overlaps the one before it.
#if defined(__SSE2__)
bool containsUpperCasedSse2(const char* text, size_t places, std::string_view word) {
    const size_t last = word.size() - 1;
    const __m128i firstByte = _mm_set1_epi8(word.front());
    const __m128i firstLower = _mm_set1_epi8(lowerAscii(word.front()));
    const __m128i lastByte = _mm_set1_epi8(word.back());
    const __m128i lastLower = _mm_set1_epi8(lowerAscii(word.back()));
    for (size_t at = 0;; at += 16) {
        const size_t place = at + 16 <= places ? at : places - 16;
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + place));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + place + last));
        const __m128i both = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(starts, firstByte), _mm_cmpeq_epi8(starts, firstLower)),
            _mm_or_si128(_mm_cmpeq_epi8(ends, lastByte), _mm_cmpeq_epi8(ends, lastLower)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(both));
        if (mask != 0 && anyPlaceMatches(text, place, mask, word)) return true;
        if (place + 16 >= places) return false;
    }
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNWELL_AVX2 1
// The same, thirty-two places at a time, on processors that have AVX2.
__attribute__((target("avx2"))) bool containsUpperCasedAvx2(const char* text, size_t places,
                                                             std::string_view word) {
    const size_t last = word.size() - 1;
    const __m256i firstByte = _mm256_set1_epi8(word.front());
    const __m256i firstLower = _mm256_set1_epi8(lowerAscii(word.front()));
    const __m256i lastByte = _mm256_set1_epi8(word.back());
    const __m256i lastLower = _mm256_set1_epi8(lowerAscii(word.back()));
    for (size_t at = 0;; at += 32) {
        const size_t place = at + 32 <= places ? at : places - 32;
        const __m256i starts =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + place));
        const __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + place + last));
        const __m256i both = _mm256_and_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(starts, firstByte),
                            _mm256_cmpeq_epi8(starts, firstLower)),
            _mm256_or_si256(_mm256_cmpeq_epi8(ends, lastByte),
                            _mm256_cmpeq_epi8(ends, lastLower)));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(both));
        if (mask != 0 && anyPlaceMatches(text, place, mask, word)) return true;
        if (place + 32 >= places) return false;
    }
}

const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

bool containsUpperCased(std::string_view text, std::string_view word) {
    if (word.empty()) return true;
    if (word.size() > text.size()) return false;
    // Upper-cased text holds no a-z.
    for (const char c : word) {
        if (c >= 'a' && c <= 'z') return false;
    }
    // Places 0 to text.size() - word.size().
    const size_t places = text.size() - word.size() + 1;
#if defined(TARNWELL_AVX2)
    if (places >= 32 && hasAvx2) return containsUpperCasedAvx2(text.data(), places, word);
#endif
#if defined(__SSE2__)
    if (places >= 16) return containsUpperCasedSse2(text.data(), places, word);
#endif
    for (size_t place = 0; place < places; ++place) {
        if (upperAscii(text[place]) == word[0] && restMatches(text.data() + place, word)) {
            return true;
        }
    }
    return false;
}

}  // namespace tarnwell
