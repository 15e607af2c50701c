/*
 * Turns input from curses into the bytes a PC keyboard would give. Function-key codes are looked
 * up in a table from the top down, and typed characters pass a switch for the editing keys before
 * the code page 437 conversion. Neither function keeps state, and both give the empty text for
 * input without a counterpart.
 */
#include "console/key_decoding.h"

#include <curses.h>

#include <iterator>

#include "common/cp437.h"
#include "console/console.h"

namespace tarnwell {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

// A nonzero scanCode wins, and plain is read only when scanCode is 0: KEY_F(1) goes to extendedKey
// with 0x3B, while KEY_BACKSPACE gives the single byte 8.
struct CursesKey {
    int cursesCode;
    char scanCode;  // 0: a plain key, see `plain`
    char plain;
};

// Curses key codes and the PC keyboard's answer to them.
const CursesKey kCursesKeys[] = {
    {KEY_F(1), 0x3B, 0},           {KEY_F(2), 0x3C, 0},        {KEY_F(3), 0x3D, 0},
    {KEY_F(4), 0x3E, 0},           {KEY_F(5), 0x3F, 0},        {KEY_F(6), 0x40, 0},
    {KEY_F(7), 0x41, 0},           {KEY_F(8), scan::kF8, 0},   {KEY_F(9), scan::kF9, 0},
    {KEY_F(10), scan::kF10, 0},    {KEY_HOME, scan::kHome, 0}, {KEY_UP, scan::kUp, 0},
    {KEY_PPAGE, scan::kPageUp, 0}, {KEY_LEFT, scan::kLeft, 0}, {KEY_RIGHT, scan::kRight, 0},
    {KEY_END, scan::kEnd, 0},      {KEY_DOWN, scan::kDown, 0}, {KEY_NPAGE, scan::kPageDown, 0},
    {KEY_IC, scan::kInsert, 0},    {KEY_DC, scan::kDelete, 0}, {KEY_BACKSPACE, 0, kBackspace},
    {KEY_ENTER, 0, kEnter},
};

}  // namespace

std::string keyForCursesCode(int cursesCode) {
    for (const CursesKey& key : kCursesKeys) {
        if (key.cursesCode != cursesCode) continue;
        if (key.scanCode != 0) return extendedKey(key.scanCode);
        return std::string(1, key.plain);
    }
    return {};
}

std::string keyForTypedCharacter(char32_t character) {
    switch (character) {
        case U'\n':
        case U'\r':
            return std::string(1, kEnter);
        // Terminals differ in whether Backspace sends 127 or 8, so both give 8.
        case 127:
        case U'\b':
            return std::string(1, kBackspace);
        default:
            break;
    }
    // Byte 0 is the extended-key marker; a typed NUL (Ctrl-@) must not pose
    // as one.
    if (character == 0) return {};
    const auto byte = unicodeToCp437(character);
    if (!byte) return {};
    return std::string(1, static_cast<char>(*byte));
}

}  // namespace tarnwell
