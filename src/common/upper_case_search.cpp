#include "common/upper_case_search.h"

#include <cstdint>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNWELL_WIDE_BLOCKS 1  // AVX2 and AVX-512BW, chosen at run time
#endif

namespace tarnwell {

namespace {

// The bytes that the blocks compare: those of the word's first and last
// bytes, as the class comment describes.
struct Ends {
    unsigned char firstFold, firstByte, lastFold, lastByte;
    size_t last;  // the last byte's place in the word
};

// Whether the word's bytes between its first and last stand at `here`.
bool innerMatches(const unsigned char* here, const std::string& fold, const std::string& folded) {
    for (size_t i = 1; i + 1 < folded.size(); ++i) {
        if ((here[i] | static_cast<unsigned char>(fold[i])) !=
            static_cast<unsigned char>(folded[i])) {
            return false;
        }
    }
    return true;
}

// Each scan below tries the places `from` to `end` - 1 of `text` and calls
// `candidate` with each place where the word's first and last bytes stand,
// in order, until it returns true (then the scan does). A block scan needs
// `end` - `from` to be at least its block; its last block overlaps the one
// before it, whose places it skips.
template <class Candidate>
bool scanOne(const unsigned char* text, size_t from, size_t end, const Ends& e,
             Candidate& candidate) {
    for (size_t place = from; place < end; ++place) {
        if ((text[place] | e.firstFold) == e.firstByte &&
            (text[place + e.last] | e.lastFold) == e.lastByte && candidate(place)) {
            return true;
        }
    }
    return false;
}

// `mask` without its lowest `bits` bits: the places the block before tried.
uint64_t withoutLowest(uint64_t mask, size_t bits) {
    return mask >> bits << bits;
}

template <class Candidate>
bool tryPlaces(uint64_t mask, size_t place, Candidate& candidate) {
    while (mask != 0) {
        if (candidate(place + size_t(__builtin_ctzll(mask)))) return true;
        mask &= mask - 1;
    }
    return false;
}

#if defined(__SSE2__)
template <class Candidate>
bool scan16(const unsigned char* text, size_t from, size_t end, const Ends& e,
            Candidate& candidate) {
    const __m128i firstFold = _mm_set1_epi8(char(e.firstFold));
    const __m128i firstByte = _mm_set1_epi8(char(e.firstByte));
    const __m128i lastFold = _mm_set1_epi8(char(e.lastFold));
    const __m128i lastByte = _mm_set1_epi8(char(e.lastByte));
    for (size_t at = from;; at += 16) {
        const size_t place = at + 16 <= end ? at : end - 16;
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + place));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + place + e.last));
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, firstFold), firstByte),
                          _mm_cmpeq_epi8(_mm_or_si128(ends, lastFold), lastByte));
        const uint64_t mask =
            withoutLowest(uint64_t(unsigned(_mm_movemask_epi8(both))), at - place);
        if (mask != 0 && tryPlaces(mask, place, candidate)) return true;
        if (place + 16 >= end) return false;
    }
}
#endif

#if defined(TARNWELL_WIDE_BLOCKS)
template <class Candidate>
__attribute__((target("avx2"))) bool scan32(const unsigned char* text, size_t from, size_t end,
                                            const Ends& e, Candidate& candidate) {
    const __m256i firstFold = _mm256_set1_epi8(char(e.firstFold));
    const __m256i firstByte = _mm256_set1_epi8(char(e.firstByte));
    const __m256i lastFold = _mm256_set1_epi8(char(e.lastFold));
    const __m256i lastByte = _mm256_set1_epi8(char(e.lastByte));
    for (size_t at = from;; at += 32) {
        const size_t place = at + 32 <= end ? at : end - 32;
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + place));
        const __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + place + e.last));
        const __m256i both =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(starts, firstFold), firstByte),
                             _mm256_cmpeq_epi8(_mm256_or_si256(ends, lastFold), lastByte));
        const uint64_t mask =
            withoutLowest(uint64_t(unsigned(_mm256_movemask_epi8(both))), at - place);
        if (mask != 0 && tryPlaces(mask, place, candidate)) return true;
        if (place + 32 >= end) return false;
    }
}

// The places of a block of 64 at `place` where the word's first and last
// bytes stand.
struct Ends64 {
    __m512i firstFold, firstByte, lastFold, lastByte;
};

__attribute__((target("avx512f,avx512bw"), always_inline)) inline uint64_t candidates64(
    const unsigned char* text, size_t place, size_t last, const Ends64& v) {
    const __m512i starts = _mm512_loadu_si512(text + place);
    const __m512i ends = _mm512_loadu_si512(text + place + last);
    return _mm512_mask_cmpeq_epi8_mask(
        _mm512_cmpeq_epi8_mask(_mm512_or_si512(starts, v.firstFold), v.firstByte),
        _mm512_or_si512(ends, v.lastFold), v.lastByte);
}

// Two blocks of 64 a round while no place is a candidate: the walk's common
// case, which then runs at about the speed the memory delivers. (Loading
// each byte once, the last bytes' mask made by shifting the masks of two
// blocks, measured slower here: the loads are cheap, the chain is not.)
template <class Candidate>
__attribute__((target("avx512f,avx512bw"))) bool scan64(const unsigned char* text, size_t from,
                                                        size_t end, const Ends& e,
                                                        Candidate& candidate) {
    const Ends64 v{_mm512_set1_epi8(char(e.firstFold)), _mm512_set1_epi8(char(e.firstByte)),
                   _mm512_set1_epi8(char(e.lastFold)), _mm512_set1_epi8(char(e.lastByte))};
    size_t at = from;
    while (at + 128 <= end) {
        const uint64_t one = candidates64(text, at, e.last, v);
        const uint64_t two = candidates64(text, at + 64, e.last, v);
        if ((one | two) != 0) {
            if (one != 0 && tryPlaces(one, at, candidate)) return true;
            if (two != 0 && tryPlaces(two, at + 64, candidate)) return true;
        }
        at += 128;
    }
    for (;; at += 64) {
        if (at >= end) return false;
        const size_t place = at + 64 <= end ? at : end - 64;
        const uint64_t mask = withoutLowest(candidates64(text, place, e.last, v), at - place);
        if (mask != 0 && tryPlaces(mask, place, candidate)) return true;
        if (place + 64 >= end) return false;
    }
}
#endif

// The widest scan the word's blocks allow that the places fill.
template <class Candidate>
bool scan(UpperCasedWord::Blocks blocks, const unsigned char* text, size_t from, size_t end,
          const Ends& e, Candidate& candidate) {
    using Blocks = UpperCasedWord::Blocks;
    const size_t places = end - from;
#if defined(TARNWELL_WIDE_BLOCKS)
    if (blocks == Blocks::Of64 && places >= 64) return scan64(text, from, end, e, candidate);
    if (blocks >= Blocks::Of32 && places >= 32) return scan32(text, from, end, e, candidate);
#endif
#if defined(__SSE2__)
    if (blocks >= Blocks::Of16 && places >= 16) return scan16(text, from, end, e, candidate);
#endif
    (void)blocks;
    (void)places;
    return scanOne(text, from, end, e, candidate);
}

bool hasBlocks(UpperCasedWord::Blocks blocks) {
    using Blocks = UpperCasedWord::Blocks;
    switch (blocks) {
        case Blocks::One:
            return true;
        case Blocks::Of16:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case Blocks::Of32:
        case Blocks::Of64:
#if defined(TARNWELL_WIDE_BLOCKS)
        {
            static const bool avx2 = [] {
                __builtin_cpu_init();
                return __builtin_cpu_supports("avx2") != 0;
            }();
            static const bool avx512 = [] {
                __builtin_cpu_init();
                return __builtin_cpu_supports("avx512f") != 0 &&
                       __builtin_cpu_supports("avx512bw") != 0;
            }();
            return blocks == Blocks::Of32 ? avx2 : avx512;
        }
#else
            return false;
#endif
    }
    return false;
}

}  // namespace

bool UpperCasedWord::processorHas(Blocks blocks) {
    return hasBlocks(blocks);
}

UpperCasedWord::UpperCasedWord(std::string_view word) : UpperCasedWord(word, Blocks::Of64) {}

UpperCasedWord::UpperCasedWord(std::string_view word, Blocks blocks) : word_(word) {
    while (!hasBlocks(blocks)) blocks = Blocks(int(blocks) - 1);
    blocks_ = blocks;
    for (const char c : word) {
        // Upper-cased text holds no a-z.
        if (c >= 'a' && c <= 'z') never_ = true;
        const bool letter = c >= 'A' && c <= 'Z';
        fold_ += letter ? char(0x20) : char(0);
        folded_ += letter ? char(c | 0x20) : c;
    }
}

bool UpperCasedWord::foundIn(std::string_view text) const {
    if (word_.empty()) return true;
    if (never_ || word_.size() > text.size()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const Ends ends{uint8_t(fold_.front()), uint8_t(folded_.front()), uint8_t(fold_.back()),
                    uint8_t(folded_.back()), word_.size() - 1};
    auto candidate = [&](size_t place) { return innerMatches(bytes + place, fold_, folded_); };
    return scan(blocks_, bytes, 0, text.size() - word_.size() + 1, ends, candidate);
}

size_t UpperCasedWord::firstRecordWith(const char* records, size_t count, size_t recordLength,
                                       size_t fieldOffset, size_t fieldLength) const {
    if (count == 0 || word_.empty()) return 0;
    if (never_ || word_.size() > fieldLength) return count;
    const auto* bytes = reinterpret_cast<const unsigned char*>(records);
    const Ends ends{uint8_t(fold_.front()), uint8_t(folded_.front()), uint8_t(fold_.back()),
                    uint8_t(folded_.back()), word_.size() - 1};
    // The places of a record where the word lies inside its field.
    const size_t lastPlace = fieldOffset + fieldLength - word_.size();
    size_t found = count;
    auto candidate = [&](size_t place) {
        // The word's bytes first: most candidates fail there, cheaper than
        // the division.
        if (!innerMatches(bytes + place, fold_, folded_)) return false;
        const size_t record = place / recordLength;
        const size_t offset = place - record * recordLength;
        if (offset < fieldOffset || offset > lastPlace) return false;
        found = record;
        return true;
    };
    // From the first record's first place to the last record's last.
    scan(blocks_, bytes, fieldOffset, (count - 1) * recordLength + lastPlace + 1, ends, candidate);
    return found;
}

bool containsUpperCased(std::string_view text, std::string_view word) {
    return UpperCasedWord(word).foundIn(text);
}

}  // namespace tarnwell
