/*
 * Checks the two translations of curses input into the program's key strings, one for curses key
 * codes and one for typed characters. Both are called directly, with no terminal opened, and both
 * answer input that has no key with an empty string.
 */
#include "console/key_decoding.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "console/console.h"

namespace tarnwell {
namespace {

TEST(KeyDecoding, CursesKeysBecomePcKeys) {
    const struct {
        int cursesCode;
        std::string key;
    } cases[] = {
        {KEY_F(1), extendedKey(scan::kF1)},
        {KEY_F(2), extendedKey(0x3C)},
        {KEY_F(7), extendedKey(0x41)},
        {KEY_F(8), extendedKey(scan::kF8)},
        {KEY_F(9), extendedKey(scan::kF9)},
        {KEY_F(10), extendedKey(scan::kF10)},
        {KEY_UP, extendedKey(scan::kUp)},
        {KEY_DOWN, extendedKey(scan::kDown)},
        {KEY_LEFT, extendedKey(scan::kLeft)},
        {KEY_RIGHT, extendedKey(scan::kRight)},
        {KEY_HOME, extendedKey(scan::kHome)},
        {KEY_END, extendedKey(scan::kEnd)},
        {KEY_PPAGE, extendedKey(scan::kPageUp)},
        {KEY_NPAGE, extendedKey(scan::kPageDown)},
        {KEY_IC, extendedKey(scan::kInsert)},
        {KEY_DC, extendedKey(scan::kDelete)},
        {KEY_BACKSPACE, "\b"},
        {KEY_ENTER, "\r"},
        {KEY_F(11), ""},
        {KEY_MOUSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursesCode);
        EXPECT_EQ(keyForCursesCode(c.cursesCode), c.key);
    }
}

// Line feed becomes carriage return and 127 becomes backspace, so either code for those keys gives
// the same byte. Output is one code page 437 byte per character: é is 0x82, not its two UTF-8
// bytes. A character the code page lacks, such as €, gives nothing.
TEST(KeyDecoding, TypedCharactersBecomeCodePage437Bytes) {
    const struct {
        char32_t character;
        std::string key;
    } cases[] = {
        {U'a', "a"},    {U'Z', "Z"},    {U' ', " "}, {U'\r', "\r"},  {U'\n', "\r"},  {127, "\b"},
        {U'\b', "\b"},  {27, "\x1b"},   {3, "\x03"}, {U'é', "\x82"}, {U'Ä', "\x8e"}, {U'½', "\xab"},
        {U'│', "\xb3"}, {U'ß', "\xe1"}, {U'€', ""},  {U'中', ""},    {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.character));
        EXPECT_EQ(keyForTypedCharacter(c.character), c.key);
    }
}

}  // namespace
}  // namespace tarnwell
