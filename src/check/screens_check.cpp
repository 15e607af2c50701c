// The title, screen and layout files, judged by what fits a caller's screen.
#include "check/screens_check.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "check/check_files.h"
#include "common/basic_text.h"
#include "doorfiles/layout_file.h"
#include "doorfiles/screen_items.h"
#include "doorfiles/search_files.h"
#include "doorfiles/search_table.h"
#include "doorfiles/title_file.h"

namespace tarnwell {

namespace {

// Both limits are inclusive and counted from 1: checkScreenFile accepts an item at row 24, column
// 80.
constexpr int kScreenRows = 24;  // row 25 is the status line
constexpr int kScreenColumns = 80;

// The cast matters because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// `text` as a field name (letters, digits, "_", a letter first, at most 10),
// upper-cased; empty when it is none.
std::string asFieldName(const std::string& text) {
    // The empty test has to come first, since text[0] is read next. "NAME_2" passes and "2NAME"
    // fails on its first letter; "LAST NAME" fails on the blank.
    if (text.empty() || text.size() > 10 ||
        std::isalpha(static_cast<unsigned char>(text[0])) == 0 ||
        !std::all_of(text.begin(), text.end(), isNameCharacter)) {
        return {};
    }
    return upperCase(text);
}

// A menu entry written "k.  " and the menu name of a search (by NAME,
// Keyword search (NAME), ...: the rows of searchTypes()).
struct MenuEntry {
    // The number before the period, 0 to 99, since readMenuEntry takes at most two digits. It
    // still has to be held against the number of searches.
    int search = 0;
    // Points into the table searchTypes() returns and is compared by address with
    // SearchEntry::type, so both must come from that same table.
    const SearchType* type = nullptr;  // the search its name is of
    std::string field;                 // upper-cased
};

// On false `entry` may be partly filled, for instance with the number but no type, so the caller
// must not use it then.
bool readMenuEntry(const std::string& text, MenuEntry& entry) {
    size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos || std::isdigit(static_cast<unsigned char>(text[pos])) == 0) {
        return false;
    }
    size_t end = pos;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
    // Two digits at most keep std::stoi far from overflow. "12.  by NAME" goes on with 12, while
    // "100. by NAME", "1) by NAME" and a text that ends after its digits are not entries.
    if (end - pos > 2 || end >= text.size() || text[end] != '.') return false;
    entry.search = std::stoi(text.substr(pos, end - pos));
    const std::string rest = trimBlanks(text.substr(end + 1));
    // The first type whose wording fits decides. If the name found there is no valid field name,
    // the text is no entry and the remaining types are not tried.
    for (const SearchType& type : searchTypes()) {
        std::string field;
        if (!type.menuName.read(rest, field)) continue;
        entry.type = &type;
        entry.field = asFieldName(field);
        return !entry.field.empty();
    }
    return false;
}

// What is read of the table: nothing when it could not be opened.
const DatabaseRead& tableRead(const CheckContext& context) {
    // Static, because a reference to it is returned and must outlive the call. Callers can then
    // read the table's members without asking first whether it was opened.
    static const DatabaseRead kNoTable;
    return context.database ? *context.database : kNoTable;
}

// The searches the door offers: without the table, no keyword search.
std::vector<SearchEntry> offeredSearches(const CheckContext& context) {
    return searchEntries({context.config->config.topicCount, tableRead(context).keywordField});
}

// The menu's entries written "k.  by NAME" or "k.  Keyword search (NAME)"
// against the searches the door offers.
void checkMenuEntries(const CheckContext& context, Findings& findings, const std::string& name,
                      const std::vector<ScreenItem>& items) {
    const DatabaseRead& table = tableRead(context);
    const std::vector<std::string>& topicKeys = table.topicKeys;
    const std::vector<std::string>& fieldNames = table.fieldNames;
    const int keywordField = table.keywordField;
    // Entry k of the menu is held against element k - 1 of this list, so its order is the
    // numbering the caller sees.
    const std::vector<SearchEntry> entries = offeredSearches(context);
    const int searches = static_cast<int>(entries.size());
    for (const ScreenItem& item : items) {
        MenuEntry entry;
        // Headings, prompts and other items that do not have the form of an entry are passed over
        // without a finding.
        if (!readMenuEntry(item.text, entry)) continue;
        const std::string said = "\"" + trimBlanks(item.text) + "\"";
        // With three searches, "4.  by NAME" and "0.  by NAME" are both reported here. The
        // `continue` keeps the subscript search - 1 below within the list.
        if (entry.search < 1 || entry.search > searches) {
            findings.warning(name, item.line,
                             "The menu offers " + said + ", but the door has " +
                                 std::to_string(searches) +
                                 (searches == 1 ? " search" : " searches") + ": the answer " +
                                 std::to_string(entry.search) + " shows the menu again.");
            continue;
        }
        const SearchEntry& offered = entries[size_t(entry.search - 1)];
        const std::string but =
            "The menu offers " + said + ", but search " + std::to_string(entry.search);
        // What the search's name must match depends on its kind: the key of one topic's index, or
        // the table's keyword field.
        switch (offered.type->names) {
            case NamedField::TopicKey: {
                // Topics count from 1, so topic 2 is topicKeys[1]. A topic of 0 would wrap to a
                // huge size_t and be stopped by the range test that follows.
                const size_t topic = size_t(offered.topic - 1);
                // Without a key there is nothing to compare. The `break` leaves the switch, and
                // the loop goes on with the next item.
                if (topic >= topicKeys.size() || topicKeys[topic].empty()) break;  // not opened
                // Either the wording is of another kind of search or the name differs. entry.field
                // is in capitals, so topicKeys must be too for equal names to match.
                if (entry.type != offered.type || topicKeys[topic] != entry.field) {
                    findings.warning(
                        name, item.line,
                        but + " looks records up by its index's key " + topicKeys[topic] + ".");
                }
                break;
            }
            case NamedField::KeywordField: {
                // keywordField counts from 1; outside 1 to fieldNames.size() the name stays empty.
                // An empty name cannot equal entry.field, which readMenuEntry leaves non-empty on
                // success, so the message then says "the keyword field".
                const std::string field =
                    keywordField >= 1 && size_t(keywordField) <= fieldNames.size()
                        ? fieldNames[size_t(keywordField - 1)]
                        : std::string();
                if (entry.type != offered.type || entry.field != field) {
                    findings.warning(
                        name, item.line,
                        but + " is the keyword search in " +
                            (field.empty() ? std::string("the keyword field") : field) + ".");
                }
                break;
            }
        }
    }
}

// A label that names a field of the table other than the one its entry shows.
void checkLayoutLabel(const CheckContext& context, Findings& findings, const std::string& name,
                      const LayoutEntry& entry) {
    const std::vector<std::string>& fieldNames = tableRead(context).fieldNames;
    // Blanks go first, then the loop strips colons and blanks in whatever mix they end the label:
    // "Name : " becomes "Name".
    std::string label = trimBlanks(entry.label);
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    const std::string named = asFieldName(label);
    // A label such as "Last name" is free text rather than a field name, so it says nothing about
    // which field is meant.
    if (named.empty()) return;
    const auto found = std::find(fieldNames.begin(), fieldNames.end(), named);
    if (found == fieldNames.end()) return;
    // Field numbers count from 1: a name found at index 2 is field 3.
    const int field = int(found - fieldNames.begin()) + 1;
    // Besides the matching case, this lets through field numbers outside the table, because the
    // message below reads fieldNames[entry.field - 1].
    if (field == entry.field || entry.field < 1 || size_t(entry.field) > fieldNames.size()) return;
    findings.warning(name, entry.line,
                     "The label \"" + trimBlanks(entry.label) + "\" names the field " + named +
                         " (field " + std::to_string(field) + "), but the entry shows field " +
                         std::to_string(entry.field) + " (" + fieldNames[size_t(entry.field - 1)] +
                         "): were the table's fields changed? Write " + std::to_string(field) +
                         " as its field number, or correct the label.");
}

// A screen file named on line `line` of `from` as its `role`; `menu` when it
// is the menu's, whose entries are held against the searches.
void checkScreenFile(const CheckContext& context, Findings& findings, const std::string& name,
                     const std::string& from, size_t line, const std::string& role,
                     bool menu = false) {
    // readText gets the findings and the place the file is named, so a file without text is left
    // to it and nothing is added here.
    const std::optional<std::string> text = readText(context, findings, name, from, line, role);
    if (!text) return;
    std::vector<ScreenItem> items;
    try {
        items = readScreenItems(*text);
    } catch (const RunTimeError&) {
        // A line of 0 means that no unclosed quote was found. It then selects the other wording,
        // and the problem is reported without a line of its own.
        const size_t quote = lineWithUnclosedQuote(*text);
        findings.problem(
            name, quote,
            std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                     "text runs on to the next quote and the file "
                                   : "The screen file is empty or ") +
                "ends inside an item (row, column, text); a caller goes back to the board.");
        return;
    }
    // Past an unclosed quote the items are not what the sysop wrote: their
    // places are not judged.
    size_t judged = 0;
    // Stops at the first item checkQuote turns down, leaving `judged` as its index, or at
    // items.size() when none is turned down.
    while (judged < items.size() &&
           checkQuote(findings, name, *text, items[judged].line, items[judged].text,
                      judged + 1 == items.size(), "the items of the lines")) {
        ++judged;
    }
    // The item with the bad quote is kept, since its row and column were read before its text: a
    // stop at index 2 of 5 keeps three items. When the loop ran to the end, judged + 1 is one too
    // many, and std::min keeps resize from adding an empty item.
    items.resize(std::min(items.size(), judged + 1));
    for (const ScreenItem& item : items) {
        if (item.row < 1 || item.row > kScreenRows || item.column < 1 ||
            item.column > kScreenColumns) {
            findings.warning(name, item.line,
                             "Row " + std::to_string(item.row) + ", column " +
                                 std::to_string(item.column) +
                                 " is off the caller's screen (rows 1 to 24, columns 1 to 80).");
        } else if (item.column + static_cast<long>(item.text.size()) - 1 > kScreenColumns) {
            // The last column used is column + length - 1: ten characters from column 71 end on 80
            // and fit, while eleven end on 81 and are reported. An item already off the screen
            // does not get this second warning.
            findings.warning(name, item.line,
                             "The text runs past column 80 and wraps on the caller's screen.");
        }
    }
    // Runs on the shortened list, so entries after an unclosed quote are not held against the
    // searches.
    if (menu) checkMenuEntries(context, findings, name, items);
}

// A layout file named on line `line` of `from` as its `role`.
void checkLayoutFile(const CheckContext& context, Findings& findings, const std::string& name,
                     const std::string& from, size_t line, const std::string& role) {
    const std::optional<std::string> text = readText(context, findings, name, from, line, role);
    if (!text) return;
    std::vector<LayoutEntry> entries;
    try {
        entries = readLayoutEntries(*text);
    } catch (const RunTimeError&) {
        // As for screen files, 0 means no unclosed quote was found and the general wording is
        // used.
        const size_t quote = lineWithUnclosedQuote(*text);
        findings.problem(
            name, quote,
            std::string(quote != 0 ? "The double quote on this line is not closed, so the "
                                     "label runs on to the next quote and the file "
                                   : "The layout file ") +
                "ends inside an entry (field, row, column, label); a caller goes back to the "
                "board when a record is shown.");
        return;
    }
    // The same walk as in checkScreenFile, over the labels: entries after the first bad quote are
    // dropped, and the one that holds it is kept.
    size_t judged = 0;
    while (judged < entries.size() &&
           checkQuote(findings, name, *text, entries[judged].line, entries[judged].label,
                      judged + 1 == entries.size(), "the entries of the lines")) {
        ++judged;
    }
    entries.resize(std::min(entries.size(), judged + 1));
    // An empty list is not an error to readLayoutEntries when it gets this far, so it is reported
    // here. The loop below then has nothing to do.
    if (entries.empty())
        findings.warning(name, 0, "The layout file has no entries: records show nothing.");
    const int fieldCount = tableRead(context).fieldCount;
    for (const LayoutEntry& entry : entries) {
        // The upper bound counts only with an open table; without one fieldCount comes from the
        // empty DatabaseRead and would condemn good numbers. Field 0 passes, as an entry with no
        // field to show.
        if (entry.field < 0 || (context.database && entry.field > fieldCount)) {
            findings.problem(name, entry.line,
                             "Field " + std::to_string(entry.field) +
                                 " is not a field of the table (" +
                                 countOf(fieldCount, "field", "fields") +
                                 "): its label shows alone and, as the last field, every record "
                                 "ends on \"Sorry that record was not found.\"");
            continue;
        }
        // Field 0 shows no field, so its label cannot contradict one.
        if (entry.field > 0) checkLayoutLabel(context, findings, name, entry);
        // An entry with field 0 may use the rows down to 24, while one that shows a field has to
        // stay at or above kLastRecordRow.
        const int lastRow = entry.field == 0 ? kScreenRows : kLastRecordRow;
        if (entry.row < 1 || entry.row > lastRow || entry.column < 1 ||
            entry.column > kLastTextColumn) {
            findings.warning(name, entry.line,
                             "Row " + std::to_string(entry.row) + ", column " +
                                 std::to_string(entry.column) +
                                 " is outside the record's part of the "
                                 "screen (rows 1 to 22, columns 1 to 77).");
        }
    }
}

}  // namespace

Findings checkTitle(const CheckContext& context) {
    Findings findings;
    const std::string& name = context.config->config.titleScreenFile;
    const std::optional<std::string> text = readText(context, findings, name, kConfigFileName,
                                                     context.itemLine(7), "title screen file");
    if (!text) return findings;
    std::vector<std::string> lines;
    try {
        lines = readTitleLines(*text);
    } catch (const RunTimeError&) {
        // Reading the lines fails for a file without any, so no line can be named and 0 is given.
        findings.problem(name, 0,
                         "The title screen file is empty; every caller goes back to the board.");
        return findings;
    }
    // The warning is placed on kTitleRows + 1, the first line that is not shown.
    if (lines.size() > static_cast<size_t>(kTitleRows)) {
        findings.warning(name, kTitleRows + 1,
                         "Lines after the 22nd are not shown (the file has " +
                             std::to_string(lines.size()) + ").");
    }
    // Lines past kTitleRows are not measured, since they do not reach the screen and were reported
    // above.
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kTitleRows); ++i) {
        // The limit is one below the screen's width: 79 characters pass and 80 are reported. The
        // index i counts from 0, hence line i + 1 in the finding.
        if (lines[i].size() > static_cast<size_t>(kScreenColumns - 1)) {
            findings.warning(
                name, i + 1,
                "The line is " + std::to_string(lines[i].size()) +
                    " characters long; a caller's 80-column screen shows 79 of them on "
                    "the line before it wraps.");
        }
    }
    return findings;
}

// The number of searches decides which files are looked at: none at zero, the two base files at
// one, and from two on the menu's screen plus a screen and a layout file per search.
Findings checkSearches(const CheckContext& context) {
    Findings findings;
    const DoorConfig& config = context.config->config;
    const std::vector<SearchEntry> entries = offeredSearches(context);
    const int searchCount = static_cast<int>(entries.size());
    if (searchCount == 0) {
        findings.problem(kConfigFileName, context.itemLine(8),
                         "There is no search at all (no topic and no keyword field).");
        // Returning here also protects entries.front() below, which needs a list that is not
        // empty.
        return findings;
    }
    // There is no return after this problem: the screen and layout files are still checked, so one
    // run reports their faults as well.
    if (searchCount == 1 && !entries.front().type->reachableWithoutMenu) {
        // Without a menu the answer is search 0, which seeks in the first
        // topic's index; the keyword search is never chosen.
        findings.problem(
            kConfigFileName, context.itemLine(8),
            "With no topic the menu is skipped and the door seeks in no index: the keyword "
            "search cannot be reached, and every search ends on \"Sorry that record was "
            "not found.\"");
    }
    if (searchCount == 1) {
        // No menu: the only search uses the menu's screen and layout files.
        checkScreenFile(context, findings, config.menuScreenFile, kConfigFileName,
                        context.itemLine(9), "screen file");
        checkLayoutFile(context, findings, config.layoutFile, kConfigFileName, context.itemLine(10),
                        "layout file");
        return findings;
    }
    // This is the one call that passes `menu` as true, so the entries are compared with the
    // searches here and not in the files of the single searches.
    checkScreenFile(context, findings, config.menuScreenFile, kConfigFileName, context.itemLine(9),
                    "menu screen file", true);
    // The files' names are built from the configured base name and the search's number as text.
    // The number also goes into the role, which tells findings on search 1 from those on search 2.
    for (int search = 1; search <= searchCount; ++search) {
        const std::string answer = std::to_string(search);
        const std::string role = "screen file of search " + answer;
        checkScreenFile(context, findings, searchFileName(config.menuScreenFile, answer),
                        kConfigFileName, context.itemLine(9), role);
        checkLayoutFile(context, findings, searchFileName(config.layoutFile, answer),
                        kConfigFileName, context.itemLine(10), "layout file of search " + answer);
    }
    return findings;
}

}  // namespace tarnwell
