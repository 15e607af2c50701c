#include "browser/keyword_search.h"

#include <cstring>
#include <string_view>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "browser/browse.h"
#include "browser/database_damage.h"
#include "browser/record_view.h"
#include "common/basic_text.h"
#include "common/time_of_day.h"
#include "errors/exits.h"
#include "terminal/carrier.h"
#include "terminal/input.h"
#include "terminal/line.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

constexpr int kBlue = 4;

std::string readKeyword(Door& door) {
    return upperCase(trimBlanks(readLine(door)));
}

std::string askFirstKeyword(Door& door) {
    for (;;) {
        printAt(door, 14, 29, "Enter first keyword : ");
        std::string keyword = readKeyword(door);
        if (!keyword.empty()) return keyword;
        printAt(door, 20, 23, "You must enter at least one keyword");
        pauseSeconds(door, 1);
    }
}

std::string askSecondKeyword(Door& door) {
    printAt(door, 16, 29, "Enter second keyword: ");
    printAt(door, 17, 12, "(If you only want to use one keyword, leave this blank)");
    printAt(door, 16, 51, "");
    return readKeyword(door);
}

SearchMode askMode(Door& door) {
    for (;;) {
        printAt(door, 20, 11, "(1) Only one of these keywords has to be in the keyword list.");
        printAt(door, 21, 11, "(2) Both keywords must appear in the keyword list to match.");
        printAt(door, 23, 32, "Enter choice:  " + door.controls.localErase);
        const int choice = roundToInt(numericValue(readLine(door)));
        if (choice == 1) return SearchMode::Either;
        if (choice == 2) return SearchMode::Both;
    }
}

// A walk prints nothing while it reads records, so it looks at the carrier,
// the stop requests and the time limit itself, every so many records: a
// hang-up, SIGTERM, Ctrl-C or a time limit run out ends even a walk over
// millions of records within a moment.
constexpr long kRecordsBetweenChecks = 4096;

void checkDuringWalk(Door& door, long& recordsSinceCheck) {
    if (++recordsSinceCheck < kRecordsBetweenChecks) return;
    recordsSinceCheck = 0;
    checkCarrier(door);
    if (door.hooks.afterOutput) door.hooks.afterOutput(door);
}

void showSearching(Door& door) {
    door.output.blink = true;
    printAt(door, 23, 28, "Searching.  Please wait.");
    sendGathered(door);  // shown while the walk runs
}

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

// Whether `word` occurs in `text` with the ASCII a-z of `text` upper-cased,
// as a search of an upper-cased copy would say.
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

bool recordMatches(Door& door, double recordNumber, const std::string& first,
                   const std::string& second, SearchMode mode) {
    const int table = door.database.tableHandle;
    // A record that cannot be read, or a field that cannot be taken from it,
    // matches nothing. The views stand in the table's read buffer: nothing is
    // copied.
    std::string_view record;
    door.browse.lastStatus =
        tableStatus(door, door.dbase.ViewRecord(table, recordNumber, record), recordNumber);
    if (door.browse.lastStatus != 0) return false;
    std::string_view field;
    door.browse.lastStatus = door.dbase.ViewField(table, door.database.keywordField, record, field);
    if (door.browse.lastStatus != 0) return false;
    return fieldMatches(field, first, second, mode);
}

enum class FoundChoice { Next, Previous, NewSearch };

FoundChoice foundMenu(Door& door) {
    for (;;) {
        printMenuLine(door, 19, "(P)revious, (S)earch again, (Q)uit,", 55, kBlue);
        switch (choiceOf(readLine(door))) {
            case 'S':
                return FoundChoice::NewSearch;
            case 'Q':
                returnToBoard(door);
            case 'N':
            case '\0':
                return FoundChoice::Next;
            case 'P':
                return FoundChoice::Previous;
            default:
                printAt(door, 24, 34, "<INVALID CHOICE>");
        }
    }
}

// The beginning screen; true when the caller asks to walk on forwards.
bool proceedFromBeginning(Door& door) {
    clearScreen(door);
    printAt(door, 22, 8, "(Beginning of database encountered. Enter P to proceed forward,");
    printAt(door, 23, 20, "or just enter to return to search menu.)");
    return upperCase(trimBlanks(readLine(door))) == "P";
}

Screen endOfDatabase(Door& door) {
    clearScreen(door);
    printAt(door, 23, 25, "(End of database encountered)");
    pauseSeconds(door, 1);
    return Screen::SearchMenu;
}

// Whether the keywords found satisfy the mode.
bool modeMatches(bool firstFound, bool secondFound, SearchMode mode) {
    switch (mode) {
        case SearchMode::Either:
            return firstFound || secondFound;
        case SearchMode::Both:
            return firstFound && secondFound;
        case SearchMode::FirstOnly:
            return firstFound;
    }
    return false;
}

}  // namespace

bool keywordsMatch(std::string_view fieldText, const std::string& first, const std::string& second,
                   SearchMode mode) {
    return modeMatches(fieldText.find(first) != std::string_view::npos,
                       fieldText.find(second) != std::string_view::npos, mode);
}

bool fieldMatches(std::string_view fieldText, const std::string& first, const std::string& second,
                  SearchMode mode) {
    // keywordsMatch's rule, searching the field as stored.
    return modeMatches(containsUpperCased(fieldText, first),
                       containsUpperCased(fieldText, second), mode);
}

Screen keywordSearch(Door& door) {
    const std::string first = askFirstKeyword(door);
    printAt(door, 20, 23, std::string(35, ' '));
    const std::string second = askSecondKeyword(door);
    const SearchMode mode = second.empty() ? SearchMode::FirstOnly : askMode(door);

    double scanPosition = 1;
    double direction = +1;
    long recordsSinceCheck = 0;
    clearScreen(door);
    printAt(door, 23, 1, door.controls.blankLine);
    showSearching(door);
    for (;;) {
        checkDuringWalk(door, recordsSinceCheck);
        if (!recordMatches(door, scanPosition, first, second, mode)) {
            scanPosition += direction;
        } else {
            door.browse.currentRecord = scanPosition;
            if (!recordView(door)) return Screen::NotFoundScreen;
            const FoundChoice choice = foundMenu(door);
            if (choice == FoundChoice::NewSearch) {
                clearScreen(door);
                return Screen::SearchMenu;
            }
            direction = choice == FoundChoice::Next ? +1 : -1;
            scanPosition += direction;
            printAt(door, 22, 1, door.controls.blankLine);
            printAt(door, 23, 1, door.controls.blankLine);
            showSearching(door);
        }
        if (scanPosition > door.database.recordCount) {
            // Records that the header counts past those the file holds are
            // missing, not records that did not match.
            std::string_view record;
            tableStatus(door, door.dbase.ViewRecord(door.database.tableHandle, scanPosition, record),
                        scanPosition);
            return endOfDatabase(door);
        }
        if (scanPosition < 1) {
            if (!proceedFromBeginning(door)) return Screen::SearchMenu;
            direction = +1;
            scanPosition = 1;
        }
    }
}

}  // namespace tarnwell
