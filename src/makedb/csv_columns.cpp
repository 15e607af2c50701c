/*
 * Settles which database field each CSV column becomes, then rewrites row values to fit.
 * readHeader() takes what the header and the --field settings state and marks the rest in
 * guessType_ and guessWidth_. Rows shown to look() narrow one Seen record for each column: its
 * forms all start out possible, and a value that does not fit strikes a form out for good.
 * decide() turns those records into types, widths and the flags that steer prepare(), so it has to
 * run after the last look() and before the first prepare().
 */
#include "makedb/csv_columns.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/basic_text.h"
#include "makedb/cp437_text.h"
#include "makedb/csv_database.h"
#include "makedb/value_forms.h"

namespace tarnwell {

namespace {

// The widest C field a column is given here; a guessed column with longer text becomes M.
constexpr int kLongestCharacterField = 254;
// Places count the minus sign and the decimal point as well as the digits.
constexpr int kMostNumberPlaces = 19;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperCase(a) == upperCase(b);
}

bool isLogical(const std::string& text) {
    if (text.size() > 5) return false;
    const std::string upper = upperCase(text);
    return upper == "T" || upper == "F" || upper == "Y" || upper == "N" || upper == "TRUE" ||
           upper == "FALSE";
}

// A --field setting: the column's name (as written, any case) and its field.
struct FieldSetting {
    std::string column;
    FieldSpec field;
    bool widthGiven = false;
};

bool readFieldSetting(const std::string& text, FieldSetting& setting, std::string& error) {
    // The column's name may hold colons itself: the type is the part after
    // the last colon that is followed by no more than width and decimals.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        // After the last colon the count is npos less start, still more than what is left, so
        // substr() stops at the end of the text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    size_t typeAt = 0;
    // Searched from the right and never down to part 0, so typeAt stays 0 when no type is found.
    // A:B:C:5 splits into four parts; "5" is no letter, "C" is, and with two parts from there on
    // it is the type, leaving A:B as the column's name.
    for (size_t k = parts.size(); k-- > 1;) {
        const std::string part = trimBlanks(parts[k]);
        if (part.size() == 1 && std::isalpha(static_cast<unsigned char>(part[0])) != 0 &&
            parts.size() - k <= 3) {
            typeAt = k;
            break;
        }
    }
    if (typeAt == 0) {
        error = "--field " + text + ": write it NAME:TYPE[:WIDTH[:DECIMALS]], such as ZIP:C:5";
        return false;
    }
    std::string column = parts[0];
    for (size_t k = 1; k < typeAt; ++k) column += ":" + parts[k];
    setting.column = trimBlanks(column);
    // The type is parsed behind the fixed name X, because the column's own name may hold colons
    // that would be taken for the type's.
    std::string typed = "X";
    for (size_t k = typeAt; k < parts.size(); ++k) typed += ":" + parts[k];
    std::string problem;
    if (setting.column.empty() || !readTypedField(typed, true, setting.field, problem)) {
        error = "--field " + text + ": " +
                (setting.column.empty() ? "it names no column" : problem.substr(problem.find(':') + 2));
        return false;
    }
    // A width counts as given when the parsed field has one or when anything at all was written
    // after the type.
    setting.widthGiven = setting.field.width != 0 || parts.size() - typeAt > 1;
    return true;
}

}  // namespace

std::string fieldNameOf(std::string_view columnName, size_t column) {
    std::string name;
    // A run of other characters is only remembered, and becomes one "_" when the next letter or
    // digit arrives. A run at the end therefore writes nothing.
    bool gap = false;
    for (const char c : columnName) {
        // The test against 0x80 keeps the bytes of UTF-8 letters out whatever the locale says of
        // them: "Größe" gives GR_E.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80) {
            if (gap && !name.empty()) name += '_';
            gap = false;
            name += c;
        } else if (c == '_') {
            if (!name.empty()) gap = true;
        } else {
            gap = true;
        }
    }
    name = upperCase(name);
    // The F goes in before the cut, so the name still ends up within 10: "2024 sales" gives
    // F2024_SALE.
    if (!name.empty() && isDigit(name[0])) name = "F" + name;
    // The cut can fall just behind a "_", which is then taken off: "Customers name" is cut to
    // CUSTOMERS_ and ends as CUSTOMERS.
    if (name.size() > 10) name.resize(10);
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) name = "FIELD" + std::to_string(column);
    return name;
}

std::string withoutExponent(const std::string& text) {
    size_t pos = 0;
    std::string sign;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        if (text[pos] == '-') sign = "-";
        ++pos;
    }
    // The digits on both sides of the point are gathered in one string; wholeDigits remembers
    // where the point stood.
    std::string digits;
    size_t wholeDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) digits += text[pos++];
    wholeDigits = digits.size();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) digits += text[pos++];
    }
    // Text without an exponent goes back untouched, so a plain number keeps its leading zeros and
    // its plus sign.
    if (digits.empty() || pos >= text.size() || (text[pos] != 'e' && text[pos] != 'E')) {
        return text;
    }
    ++pos;
    int exponentSign = 1;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        exponentSign = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    int exponent = 0;
    const size_t exponentStart = pos;
    // Stopping at 1000 keeps the int from overflowing. Whatever is cut off here is over 64, so the
    // test below hands the text back as it was.
    while (pos < text.size() && isDigit(text[pos]) && exponent < 1000) {
        exponent = exponent * 10 + (text[pos++] - '0');
    }
    // Beyond 64 places no field holds it; the writer then refuses the text.
    if (pos != text.size() || pos == exponentStart || exponent > 64 || digits.size() > 64) {
        return text;
    }
    // The exponent only moves the point within the digits. For 1.5e3 they are "15" with the point
    // at 1 + 3 = 4, so two zeros are added: 1500. For -2E-2 the point is at 1 - 2 = -1, so one
    // zero goes before the 2: -0.02.
    const long point = long(wholeDigits) + exponentSign * exponent;
    std::string whole, fraction;
    if (point <= 0) {
        whole = "0";
        fraction = std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        whole = digits + std::string(size_t(point) - digits.size(), '0');
    } else {
        whole = digits.substr(0, size_t(point));
        fraction = digits.substr(size_t(point));
    }
    // At least one digit stays: for "000" the search finds nothing and the minimum is size - 1,
    // which leaves "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

bool CsvColumns::readHeader(const std::vector<std::string>& cells, int line, char separator,
                            const ValueOptions& options,
                            const std::vector<std::string>& fieldSettings, std::string& error) {
    options_ = options;
    decimalComma_ = separator == ';';
    marks_ = decimalComma_ ? NumberMarks{',', '.'} : NumberMarks{'.', ','};
    const size_t count = cells.size();
    fields_.assign(count, FieldSpec{});
    guessType_.assign(count, false);
    guessWidth_.assign(count, false);
    exponents_.assign(count, false);
    named_.assign(count, false);
    thousands_.assign(count, false);
    dateForm_.assign(count, 0);
    seen_.assign(count, Seen{});
    notes_.clear();
    convertsValues_ = false;
    const bool allTyped = std::all_of(cells.begin(), cells.end(), looksLikeTypedField);
    padRows_ = !allTyped;
    const auto at = [&](size_t column) {
        return "line " + std::to_string(line) + ", column " + std::to_string(column + 1) + ": ";
    };
    // Typed cells take their names in a first pass, so a plain column name that clashes with one
    // is numbered even when it stands further left.
    std::set<std::string> taken;
    for (size_t c = 0; c < count; ++c) {
        if (!allTyped && !looksLikeTypedField(cells[c])) {
            named_[c] = guessType_[c] = guessWidth_[c] = true;
            continue;
        }
        std::string problem;
        if (!readTypedField(cells[c], !allTyped, fields_[c], problem)) {
            error = at(c) + problem;
            return false;
        }
        // Width 0 means the cell left it out, and look() has to find it.
        guessWidth_[c] = fields_[c].width == 0;
        taken.insert(fields_[c].name);
    }
    for (size_t c = 0; c < count; ++c) {
        if (!named_[c]) continue;
        const std::string base = fieldNameOf(trimBlanks(cells[c]), c + 1);
        std::string name = base;
        for (int n = 2; taken.count(name) != 0; ++n) {
            const std::string suffix = std::to_string(n);
            // The base is shortened to make room for the number: a second UNIT_PRICE becomes
            // UNIT_PRIC2, and a tenth UNIT_PRI10.
            name = base.substr(0, 10 - suffix.size()) + suffix;
        }
        fields_[c].name = name;
        taken.insert(name);
    }
    for (const std::string& text : fieldSettings) {
        FieldSetting setting;
        if (!readFieldSetting(text, setting, error)) return false;
        // The leftmost match wins, by header text or by field name. Of two columns headed Name,
        // the second is reached through its field name, NAME2.
        size_t c = 0;
        while (c < count && !sameIgnoringCase(trimBlanks(cells[c]), setting.column) &&
               !sameIgnoringCase(fields_[c].name, setting.column)) {
            ++c;
        }
        if (c == count) {
            error = "--field " + text + ": no column is named " + setting.column;
            return false;
        }
        // The setting was parsed under the name X, so the column's own field name is carried over.
        const std::string name = fields_[c].name;
        fields_[c] = setting.field;
        fields_[c].name = name;
        guessType_[c] = false;
        guessWidth_[c] = !setting.widthGiven && (setting.field.type == 'C' || setting.field.type == 'N');
        exponents_[c] = setting.field.type == 'N';
    }
    return true;
}

// guessType_ is never set without guessWidth_, so this one test covers both.
bool CsvColumns::needsData() const {
    return std::any_of(guessWidth_.begin(), guessWidth_.end(), [](bool b) { return b; });
}

void CsvColumns::lookAt(size_t column, std::string_view written) {
    Seen& seen = seen_[column];
    const std::string value = trimBlanks(written);
    // An empty value strikes out no form and adds nothing to the width.
    if (value.empty()) return;
    seen.anyValue = true;
    if (!guessType_[column] && fields_[column].type == 'N') {
        // Only the width is to be found, from the values as they are stored.
        int whole = 0, decimals = 0;
        // The value is measured as prepare() will store it: in a column made N by --field, 1.5e3
        // counts as the four places of 1500. One that is no number leaves the width alone.
        if (readPlainNumber(preparedNumber(column, value), false, true, whole, decimals)) {
            seen.whole = std::max(seen.whole, whole);
            seen.decimals = std::max(seen.decimals, decimals);
        }
        return;
    }
    if (guessType_[column]) {
        lookAtForms(seen, value);
        // Once one value fails, later ones are no longer measured; whole and decimals are then
        // incomplete, but the column cannot become a plain N any more.
        if (seen.allNumbers) {
            int whole = 0, decimals = 0;
            if (readPlainNumber(value, decimalComma_, false, whole, decimals)) {
                seen.whole = std::max(seen.whole, whole);
                seen.decimals = std::max(seen.decimals, decimals);
            } else {
                seen.allNumbers = false;
            }
        }
        if (seen.allLogicals && !isLogical(value)) seen.allLogicals = false;
    }
    // The stored length of a character value counts its blanks too.
    const size_t length = cp437Length(written, options_);
    seen.longest = std::max(seen.longest, length);
    if (!seen.needsMemo) {
        // Any character below 32 asks for a memo, a tab as well as a line break.
        seen.needsMemo = length > size_t(kLongestCharacterField) ||
                         std::any_of(written.begin(), written.end(), [](char c) {
                             return static_cast<unsigned char>(c) < 32;
                         });
    }
}

// The date forms and the thousands marks a guessed column's value may have.
void CsvColumns::lookAtForms(Seen& seen, const std::string& value) const {
    // When all four forms are struck out, the rest of the column skips the date reading.
    if (seen.allDates || seen.allDayDotted || seen.allDayFirst || seen.allMonthFirst) {
        const DateForms forms = dateFormsOf(value, options_.dates);
        seen.allDates = seen.allDates && forms.underOrder;
        seen.anyYearSlashed = seen.anyYearSlashed || forms.yearSlashed;
        seen.allDayDotted = seen.allDayDotted && forms.dayDotted;
        seen.allDayFirst = seen.allDayFirst && forms.dayFirst;
        seen.allMonthFirst = seen.allMonthFirst && forms.monthFirst;
    }
    if (seen.allGrouped) {
        bool marked = false;
        int whole = 0, decimals = 0;
        if (readGroupedNumber(value, marks_, marked, whole, decimals)) {
            // Numbers that need no marks pass as well, so anyMarked is what tells this column from
            // one of plain numbers.
            seen.anyMarked = seen.anyMarked || marked;
            seen.groupedWhole = std::max(seen.groupedWhole, whole);
            seen.groupedDecimals = std::max(seen.groupedDecimals, decimals);
        } else {
            seen.allGrouped = false;
        }
    }
}

void CsvColumns::look(std::span<const std::string_view> values) {
    // Values past the last field have no Seen record to go to.
    const size_t count = std::min(values.size(), fields_.size());
    for (size_t c = 0; c < count; ++c) {
        if (guessWidth_[c]) lookAt(c, values[c]);
    }
}

void CsvColumns::look(const std::vector<std::string>& values) {
    const std::vector<std::string_view> views(values.begin(), values.end());
    look(views);
}

// The order of the tests is the order of preference. Besides returning the type, this sets
// dateForm_ or thousands_ where prepare() must convert the values.
char CsvColumns::typeOf(size_t column, std::string& note) {
    const Seen& seen = seen_[column];
    const std::string& name = fields_[column].name;
    const auto places = [](int whole, int decimals) {
        return whole + (decimals > 0 ? decimals + 1 : 0);
    };
    const auto dated = [&](DateForm form, const std::string& written) {
        dateForm_[column] = int(form) + 1;
        note = name + " is a date field: its dates are written " + written;
        return 'D';
    };
    // This has to come first: the flags all start true, so a column without values would otherwise
    // pass for dates.
    if (!seen.anyValue) return 'C';
    if (seen.allDates) {
        if (seen.anyYearSlashed) note = name + " is a date field: its dates are written YYYY/MM/DD";
        return 'D';
    }
    if (seen.allDayDotted) return dated(DateForm::DayFirstDotted, "DD.MM.YYYY");
    // Slashed dates in two orders: the values decide unless --dates did.
    if (options_.dates == DateOrder::Iso && seen.allDayFirst != seen.allMonthFirst) {
        return seen.allDayFirst
                   ? dated(DateForm::DayFirstSlashed, "DD/MM/YYYY (a first part above 12 tells)")
                   : dated(DateForm::MonthFirstSlashed,
                           "MM/DD/YYYY (a second part above 12 tells)");
    }
    if (options_.dates == DateOrder::Iso && seen.allDayFirst && seen.allMonthFirst) {
        // Only the note is set here; the type still comes from the tests below.
        note = name +
               " stays text: its dates read as DD/MM/YYYY and as MM/DD/YYYY alike; "
               "--dates=eu or --dates=us makes it a date field";
    }
    if (seen.allGrouped && seen.anyMarked &&
        places(seen.groupedWhole, seen.groupedDecimals) <= kMostNumberPlaces) {
        thousands_[column] = true;
        note = name + " is a number field: its numbers are written with thousands separators (" +
               (marks_.decimal == ',' ? "1.234,50" : "1,234.50") + ")";
        return 'N';
    }
    // A number too wide for an N field, such as a 20-digit one, falls through and the column stays
    // text.
    if (seen.allNumbers && places(seen.whole, seen.decimals) <= kMostNumberPlaces) return 'N';
    if (seen.allLogicals) return 'L';
    return seen.needsMemo ? 'M' : 'C';
}

void CsvColumns::decide() {
    notes_.clear();
    for (size_t c = 0; c < fields_.size(); ++c) {
        // A field whose width was stated is left as it is.
        if (!guessWidth_[c]) continue;
        FieldSpec& field = fields_[c];
        if (guessType_[c]) {
            std::string note;
            field.type = typeOf(c, note);
            if (!note.empty()) notes_.push_back(note);
        }
        const Seen& seen = seen_[c];
        // The two readings were measured apart, so the width has to come from the one that
        // prepare() will use.
        const int whole = thousands_[c] ? seen.groupedWhole : seen.whole;
        const int decimals = thousands_[c] ? seen.groupedDecimals : seen.decimals;
        const int places = whole + (decimals > 0 ? decimals + 1 : 0);
        field.width = 0;
        field.decimals = 0;
        if (field.type == 'C') {
            field.width = int(std::clamp<size_t>(seen.longest, 1, kLongestCharacterField));
        } else if (field.type == 'N') {
            // A guessed N already fits; the upper limit is for a column made N by its header or by
            // --field, whose values were not held to 19 places.
            field.width = std::clamp(places, 1, kMostNumberPlaces);
            // Room is kept for one digit and the point: with 3 whole places and 18 decimals, the
            // 22 places become 19 and the decimals 17.
            field.decimals = std::min(decimals, std::max(field.width - 2, 0));
        }
        std::string unused;
        checkFieldSpec(field, unused);
    }
    // This is worked out only here, so decide() is needed even when needsData() is false; without
    // it prepare() would leave exponents and decimal commas as they are.
    convertsValues_ = decimalComma_ ||
                      std::any_of(exponents_.begin(), exponents_.end(), [](bool b) { return b; }) ||
                      std::any_of(thousands_.begin(), thousands_.end(), [](bool b) { return b; }) ||
                      std::any_of(dateForm_.begin(), dateForm_.end(), [](int f) { return f != 0; });
}

// The order of the steps matters. In a semicolon file 1.234,50 first loses its mark (1234,50),
// since the comma is changed only where no point is left (1234.50). The exponent comes last
// because withoutExponent() knows only the point: 1,5e3 becomes 1.5e3 and then 1500.
std::string CsvColumns::preparedNumber(size_t column, std::string value) const {
    if (thousands_[column] || exponents_[column]) {
        std::string trimmed = trimBlanks(value);
        bool marked = false;
        int whole = 0, decimals = 0;
        if (readGroupedNumber(trimmed, marks_, marked, whole, decimals) && marked) {
            value = withoutThousandsMarks(trimmed, marks_);
        }
    }
    // A value with a point, or with more than one comma, keeps its commas.
    if (decimalComma_ && value.find('.') == std::string::npos) {
        const size_t comma = value.find(',');
        if (comma != std::string::npos && value.find(',', comma + 1) == std::string::npos) {
            value[comma] = '.';
        }
    }
    if (exponents_[column]) value = withoutExponent(trimBlanks(value));
    return value;
}

void CsvColumns::prepare(std::vector<std::string_view>& values,
                         std::deque<std::string>& made) const {
    if (padRows_ && values.size() != fields_.size()) {
        if (values.size() < fields_.size()) {
            values.resize(fields_.size());
        } else if (std::all_of(values.begin() + std::ptrdiff_t(fields_.size()), values.end(),
                               [](std::string_view v) { return trimBlanks(v).empty(); })) {
            // If any extra value holds text, the row keeps its length, and the mismatch stays for
            // the caller to see.
            values.resize(fields_.size());
        }
    }
    if (!convertsValues_) return;
    const size_t count = std::min(values.size(), fields_.size());
    for (size_t c = 0; c < count; ++c) {
        if (fields_[c].type == 'N') {
            std::string number = preparedNumber(c, std::string(values[c]));
            // A deque does not move its strings when it grows, so views made earlier stay valid;
            // in a vector they could dangle. The caller must keep `made` for as long as it uses
            // the values.
            if (number != values[c]) values[c] = made.emplace_back(std::move(number));
        } else if (dateForm_[c] != 0) {
            const std::string trimmed = trimBlanks(values[c]);
            if (!trimmed.empty()) {
                // The 1 that typeOf() added to the form comes off again: 25.12.2024 in a day-first
                // column is stored as 20241225.
                std::string stored = storedDateOf(trimmed, DateForm(dateForm_[c] - 1));
                // A value that is no date is left for the writer to refuse.
                if (!stored.empty()) values[c] = made.emplace_back(std::move(stored));
            }
        }
    }
}

void CsvColumns::prepare(std::vector<std::string>& values) const {
    std::vector<std::string_view> views(values.begin(), values.end());
    std::deque<std::string> made;
    prepare(views, made);
    // The views still point into the strings of `values`, so the results are copied out before
    // those strings are replaced.
    std::vector<std::string> prepared(views.begin(), views.end());
    values = std::move(prepared);
}

std::string CsvColumns::chosenFields() const {
    // decide() does not clear guessWidth_, so needsData() still reports here that a width came
    // from the data.
    const bool any = std::any_of(named_.begin(), named_.end(), [](bool b) { return b; }) ||
                     needsData();
    if (!any) return {};
    std::string text;
    // Stated fields are listed along with the guessed ones, so the text describes the whole row.
    // The types and widths are final only after decide().
    for (const FieldSpec& field : fields_) {
        if (!text.empty()) text += ',';
        text += field.name + ":" + std::string(1, field.type);
        if (field.type == 'C' || field.type == 'N') text += ":" + std::to_string(field.width);
        if (field.type == 'N' && field.decimals > 0) text += ":" + std::to_string(field.decimals);
    }
    return text;
}

}  // namespace tarnwell
