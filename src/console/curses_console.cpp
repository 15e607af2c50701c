#include "console/curses_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "console/key_decoding.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

// Whether curses holds the terminal. It is handed back once, by whichever
// comes first: the console's destructor or the end of the process.
bool cursesActive = false;

void restoreAtExit() {
    if (!cursesActive) return;
    cursesActive = false;
    endwin();
}

void installRestoreAtExit() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restoreAtExit);
}

// Curses wants a UTF-8 character type to draw the code page 437 glyphs. Only
// LC_CTYPE is changed: number conversion must keep the "C" decimal point.
void chooseUtf8Characters() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

constexpr wint_t kCtrlC = 3;

// The PC's colour numbers 0-7 in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short cursesColour(int pcColour) {
    return static_cast<short>(kCursesColour[pcColour & 7] + (pcColour >= 8 ? 8 : 0));
}

// Colour pair numbers: background * count + foreground, except that the
// PC's default white on black takes pair 0 (curses' fixed default pair, set
// to white on black) and black on black takes 7 in exchange.
short pairFor(int foreground, int background, int colourCount) {
    const int index = background * colourCount + foreground;
    if (index == 7) return 0;
    if (index == 0) return 7;
    return static_cast<short>(index);
}

// Key sequences that terminals send although their terminfo entry names
// another one (cursor keys in normal rather than application mode, the
// Home and End of the VT220 and rxvt families).
const struct {
    const char* sequence;
    int cursesCode;
} kExtraKeySequences[] = {
    {"\x1b[A", KEY_UP},     {"\x1b[B", KEY_DOWN},    {"\x1b[C", KEY_RIGHT},  {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},     {"\x1bOB", KEY_DOWN},    {"\x1bOC", KEY_RIGHT},  {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},   {"\x1b[F", KEY_END},     {"\x1bOH", KEY_HOME},   {"\x1bOF", KEY_END},
    {"\x1b[1~", KEY_HOME},  {"\x1b[4~", KEY_END},    {"\x1b[7~", KEY_HOME},  {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_IC},    {"\x1b[3~", KEY_DC},     {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
    {"\x1bOP", KEY_F(1)},   {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)},  {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
    {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)},  {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)},
    {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)},
};

void defineExtraKeys() {
    for (const auto& key : kExtraKeySequences) {
        // A sequence the terminfo entry already binds keeps its meaning.
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.cursesCode);
    }
}

}  // namespace

std::unique_ptr<CursesConsole> CursesConsole::open(int inFd, int outFd) {
    if (cursesActive) return nullptr;
    FILE* in = inFd == STDIN_FILENO ? stdin : ::fdopen(inFd, "r");
    FILE* out = outFd == STDOUT_FILENO ? stdout : ::fdopen(outFd, "w");
    if (in == nullptr || out == nullptr) return nullptr;
    // Our handlers go in before curses starts, so that curses keeps them
    // rather than putting its own (which end the process) in place.
    watchStopSignals();
    installRestoreAtExit();
    chooseUtf8Characters();
    SCREEN* screen = newterm(nullptr, out, in);
    if (screen == nullptr) return nullptr;
    set_term(screen);
    cursesActive = true;

    cbreak();  // Ctrl-C stays an interrupt (SIGINT)
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    defineExtraKeys();
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    leaveok(stdscr, FALSE);

    std::unique_ptr<CursesConsole> console(new CursesConsole(inFd));
    console->startColours();
    console->present();
    return console;
}

CursesConsole::~CursesConsole() {
    restoreAtExit();
}

bool CursesConsole::stopRequested() {
    return stopSignalled();
}

bool CursesConsole::interruptRequested() {
    return interruptSignalled();
}

void CursesConsole::startColours() {
    colourCount_ = 0;
    if (!has_colors() || start_color() == ERR) return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
        colourCount_ = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
        colourCount_ = 8;  // bright colours become bold
    } else {
        return;
    }
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < colourCount_; ++foreground) {
            const short pair = pairFor(foreground, background, colourCount_);
            if (pair != 0) init_pair(pair, cursesColour(foreground), cursesColour(background));
        }
    }
}

void CursesConsole::drawCell(int row, int column, const ScreenCell& cell) {
    const int foreground = cell.foreground & 15;
    const int background = cell.background & 7;
    attr_t attributes = (cell.foreground & 16) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colourCount_ == 16) {
        pair = pairFor(foreground, background, 16);
    } else {
        if (foreground >= 8) attributes |= A_BOLD;
        if (colourCount_ == 8) {
            pair = pairFor(foreground & 7, background, 8);
        } else if (background != 0) {
            attributes |= A_REVERSE;
        }
    }
    // Every byte is shown as its glyph, so that nothing from the line or a
    // file ever reaches the terminal as a control code.
    const char32_t glyph = kCp437ToUnicode[cell.character];
    wchar_t text[2] = {glyph == 0 ? L' ' : static_cast<wchar_t>(glyph), L'\0'};
    cchar_t drawnCell;
    setcchar(&drawnCell, text, attributes, pair, nullptr);
    // Writing the bottom right cell reports an error (the cursor cannot move
    // past it) although the glyph is drawn.
    mvadd_wch(row - 1, column - 1, &drawnCell);
}

void CursesConsole::present() {
    if (!redrawAll_ && screen_.generation() == drawnGeneration_) return;
    if (redrawAll_) clearok(stdscr, TRUE);
    // A terminal smaller than the PC's screen shows its top left part.
    const int visibleRows = std::min(LocalScreen::kRows, LINES);
    const int visibleColumns = std::min(LocalScreen::kColumns, COLS);
    for (int row = 1; row <= visibleRows; ++row) {
        for (int column = 1; column <= visibleColumns; ++column) {
            const ScreenCell& cell = screen_.cell(row, column);
            ScreenCell& shown = drawn_[row - 1][column - 1];
            if (!redrawAll_ && cell == shown) continue;
            drawCell(row, column, cell);
            shown = cell;
        }
    }
    const bool cursorVisible = !screen_.cursorHidden() && screen_.cursorRow() <= visibleRows &&
                               screen_.cursorColumn() <= visibleColumns;
    curs_set(cursorVisible ? 1 : 0);
    if (cursorVisible) move(screen_.cursorRow() - 1, screen_.cursorColumn() - 1);
    refresh();
    redrawAll_ = false;
    drawnGeneration_ = screen_.generation();
}

std::string CursesConsole::readKey() {
    // Keys the door has no use for are skipped; the loop ends when curses
    // has nothing more waiting.
    for (;;) {
        wint_t typed = 0;
        const int kind = get_wch(&typed);
        if (kind == ERR) return {};
        std::string key;
        if (kind == KEY_CODE_YES) {
            if (typed == KEY_RESIZE) {
                redrawAll_ = true;
                present();
                continue;
            }
            key = keyForCursesCode(static_cast<int>(typed));
        } else if (typed == kCtrlC) {
            noteInterrupt();  // a terminal that sends it on instead of raising SIGINT
            continue;
        } else {
            key = keyForTypedCharacter(static_cast<char32_t>(typed));
        }
        if (!key.empty()) return key;
    }
}

}  // namespace tarnwell
