// The upper-cased search against an upper-cased copy, on texts long enough
// for the block searches and short enough for the byte loop.
#include "common/upper_case_search.h"

#include <gtest/gtest.h>

#include <string>

#include "common/basic_text.h"

namespace tarnwell {
namespace {

TEST(ContainsUpperCased, AgreesWithAnUpperCasedCopy) {
    const char* words[] = {"", "A", "NEW", "YORK", "Y", "ZZ", "new", "\x82T\xe9", "K K"};
    for (const size_t length : {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 100u}) {
        for (const size_t at : {0u, 1u, 7u, 40u, 95u}) {
            std::string text(length, 'x');
            const std::string piece = "new yOrk \x82t\xe9 k k";
            if (at < length) text.replace(at, std::min(piece.size(), length - at), piece);
            const std::string upper = upperCase(text);
            for (const char* word : words) {
                SCOPED_TRACE(std::to_string(length) + " bytes, piece at " + std::to_string(at) +
                             ", word '" + word + "'");
                const bool copy = std::string_view(word).find_first_of(
                                      "abcdefghijklmnopqrstuvwxyz") == std::string_view::npos &&
                                  upper.find(word) != std::string::npos;
                EXPECT_EQ(containsUpperCased(text, word), copy);
            }
        }
    }
}

}  // namespace
}  // namespace tarnwell
