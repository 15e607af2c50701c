// UpperCasedWord, the keyword walk's search, against a search of an
// upper-cased copy, with every kind of block the processor has: in one text,
// and in the keyword field of a run of records. Byte 0 mod 32: the word's
// length; byte 1: the record length (mod 64, + 1); byte 2: the field's
// offset and byte 3 its length in the record (both cut to fit); then the
// word, then the text.
#include "common/upper_case_search.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/basic_text.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

namespace {

bool inUpperCasedCopy(std::string_view text, std::string_view word) {
    return word.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos &&
           upperCase(std::string(text)).find(word) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const size_t wordLength = in.byte() % 32;
    const size_t recordLength = in.byte() % 64 + 1;
    const size_t fieldOffset = in.byte() % recordLength;
    const size_t fieldLength = in.byte() % (recordLength - fieldOffset) + 1;
    const std::string rest = in.rest();
    const std::string word = rest.substr(0, wordLength);
    const std::string text = rest.substr(word.size());
    const size_t count = text.size() / recordLength;

    const bool expected = inUpperCasedCopy(text, word);
    size_t firstRecord = count;
    for (size_t r = 0; r < count && firstRecord == count; ++r) {
        const std::string_view field(text.data() + r * recordLength + fieldOffset, fieldLength);
        if (inUpperCasedCopy(field, word)) firstRecord = r;
    }
    using Blocks = UpperCasedWord::Blocks;
    for (const Blocks blocks : {Blocks::One, Blocks::Of16, Blocks::Of32, Blocks::Of64}) {
        const UpperCasedWord compiled(word, blocks);
        if (compiled.foundIn(text) != expected) __builtin_trap();
        if (compiled.firstRecordWith(text.data(), count, recordLength, fieldOffset, fieldLength) !=
            firstRecord) {
            __builtin_trap();
        }
    }
    if (containsUpperCased(text, word) != expected) __builtin_trap();
    return 0;
}
