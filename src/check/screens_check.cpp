// The title, screen and layout files, judged by what fits a caller's screen.
#include <algorithm>
#include <vector>

#include "browser/record_view.h"
#include "browser/screen_file.h"
#include "browser/search_menu.h"
#include "browser/title_screen.h"
#include "door/search_entry.h"
#include "check/checker.h"

namespace tarnwell {

namespace {

constexpr int kScreenRows = 24;  // row 25 is the status line
constexpr int kScreenColumns = 80;

}  // namespace

void Checker::checkTitle() {
    const std::string& name = config_.titleScreenFile;
    const std::optional<std::string> text =
        readText(name, kConfigFileName, items_[6].line, "title screen file");
    if (!text) return;
    std::vector<std::string> lines;
    try {
        lines = readTitleLines(*text);
    } catch (const RunTimeError&) {
        problem(name, 0, "The title screen file is empty; every caller goes back to the board.");
        return;
    }
    if (lines.size() > static_cast<size_t>(kTitleRows)) {
        warning(name, kTitleRows + 1,
                "Lines after the 22nd are not shown (the file has " + std::to_string(lines.size()) +
                    ").");
    }
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kTitleRows); ++i) {
        if (lines[i].size() > static_cast<size_t>(kScreenColumns - 1)) {
            warning(name, i + 1,
                    "The line is " + std::to_string(lines[i].size()) +
                        " characters long; a caller's 80-column screen shows 79 of them on "
                        "the line before it wraps.");
        }
    }
}

void Checker::checkScreenFile(const std::string& name, const std::string& from, size_t line,
                              const std::string& role) {
    const std::optional<std::string> text = readText(name, from, line, role);
    if (!text) return;
    std::vector<ScreenItem> items;
    try {
        items = readScreenItems(*text);
    } catch (const RunTimeError&) {
        const size_t quote = lineWithUnclosedQuote(*text);
        problem(name, quote,
                std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                         "text runs on to the next quote and the file "
                                       : "The screen file is empty or ") +
                    "ends inside an item (row, column, text); a caller goes back to the board.");
        return;
    }
    // Past an unclosed quote the items are not what the sysop wrote: their
    // places are not judged.
    size_t judged = 0;
    while (judged < items.size() && checkQuote(name, *text, items[judged].line,
                                                items[judged].text, judged + 1 == items.size(),
                                                "the items of the lines")) {
        ++judged;
    }
    items.resize(std::min(items.size(), judged + 1));
    for (const ScreenItem& item : items) {
        if (item.row < 1 || item.row > kScreenRows || item.column < 1 ||
            item.column > kScreenColumns) {
            warning(name, item.line,
                    "Row " + std::to_string(item.row) + ", column " + std::to_string(item.column) +
                        " is off the caller's screen (rows 1 to 24, columns 1 to 80).");
        } else if (item.column + static_cast<long>(item.text.size()) - 1 > kScreenColumns) {
            warning(name, item.line,
                    "The text runs past column 80 and wraps on the caller's screen.");
        }
    }
}

void Checker::checkLayoutFile(const std::string& name, const std::string& from, size_t line,
                              const std::string& role) {
    const std::optional<std::string> text = readText(name, from, line, role);
    if (!text) return;
    std::vector<LayoutEntry> entries;
    try {
        entries = readLayoutEntries(*text);
    } catch (const RunTimeError&) {
        const size_t quote = lineWithUnclosedQuote(*text);
        problem(name, quote,
                std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                         "label runs on to the next quote and the file "
                                       : "The layout file ") +
                    "ends inside an entry (field, row, column, label); a caller goes back to the "
                    "board when a record is shown.");
        return;
    }
    size_t judged = 0;
    while (judged < entries.size() &&
           checkQuote(name, *text, entries[judged].line, entries[judged].label,
                      judged + 1 == entries.size(), "the entries of the lines")) {
        ++judged;
    }
    entries.resize(std::min(entries.size(), judged + 1));
    if (entries.empty()) warning(name, 0, "The layout file has no entries: records show nothing.");
    const int fieldCount = fieldCount_;
    for (const LayoutEntry& entry : entries) {
        if (entry.field < 0 || (databaseOpen_ && entry.field > fieldCount)) {
            problem(name, entry.line,
                    "Field " + std::to_string(entry.field) + " is not a field of the table (" +
                        std::to_string(fieldCount) +
                        " fields): its label shows alone and, as the last field, every record "
                        "ends on \"Sorry that record was not found.\"");
            continue;
        }
        const int lastRow = entry.field == 0 ? kScreenRows : kLastRecordRow;
        if (entry.row < 1 || entry.row > lastRow || entry.column < 1 ||
            entry.column > kLastTextColumn) {
            warning(name, entry.line,
                    "Row " + std::to_string(entry.row) + ", column " +
                        std::to_string(entry.column) +
                        " is outside the record's part of the "
                        "screen (rows 1 to 22, columns 1 to 77).");
        }
    }
}

void Checker::checkSearches() {
    const DoorConfig& config = config_;
    const std::vector<SearchEntry> entries = searchEntries(config.topicCount, keywordField_);
    const int searchCount = static_cast<int>(entries.size());
    if (searchCount == 0) {
        problem(kConfigFileName, items_[7].line,
                "There is no search at all (no topic and no keyword field).");
        return;
    }
    if (searchCount == 1 && entries.front().kind != SearchKind::Index) {
        // Without a menu the answer is search 0, which seeks in the first
        // topic's index; the keyword search is never chosen.
        problem(kConfigFileName, items_[7].line,
                "With no topic the menu is skipped and the door seeks in no index: the keyword "
                "search cannot be reached, and every search ends on \"Sorry that record was "
                "not found.\"");
    }
    if (searchCount == 1) {
        // No menu: the only search uses the menu's screen and layout files.
        checkScreenFile(config.menuScreenFile, kConfigFileName, items_[8].line, "screen file");
        checkLayoutFile(config.layoutFile, kConfigFileName, items_[9].line, "layout file");
        return;
    }
    checkScreenFile(config.menuScreenFile, kConfigFileName, items_[8].line, "menu screen file");
    for (int search = 1; search <= searchCount; ++search) {
        const std::string answer = std::to_string(search);
        const std::string role = "screen file of search " + answer;
        checkScreenFile(searchFileName(config.menuScreenFile, answer), kConfigFileName,
                        items_[8].line, role);
        checkLayoutFile(searchFileName(config.layoutFile, answer), kConfigFileName, items_[9].line,
                        "layout file of search " + answer);
    }
}

}  // namespace tarnwell
