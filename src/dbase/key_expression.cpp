/*
 * Tells from the text alone whether an index expression is one field name inside UPPER( ) and
 * builds such an expression; whatever is not of that form comes back whole, upper-cased, as the
 * field.
 */
#include "dbase/key_expression.h"

#include "common/basic_text.h"

namespace tarnwell {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isFieldName(std::string_view text) {
    if (text.empty() || !isLetter(text[0])) return false;
    for (const char c : text) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

// The name inside "UPPER ( name )", or empty when `text` (upper-cased and
// trimmed) is not of that form.
std::string upperCasedField(const std::string& text) {
    static constexpr std::string_view kFunction = "UPPER";
    // The comparison also fails for a text shorter than the function's name, an empty one
    // included, so back() has a character to read.
    if (text.compare(0, kFunction.size(), kFunction) != 0 || text.back() != ')') return {};
    const std::string rest = trimBlanks(std::string_view(text).substr(kFunction.size()));
    if (rest.size() < 2 || rest.front() != '(') return {};
    const std::string name = trimBlanks(std::string_view(rest).substr(1, rest.size() - 2));
    // Only the outermost parentheses were taken off: UPPER(A)+(B) arrives here as "A)+(B" and is
    // refused.
    return isFieldName(name) ? name : std::string();
}

}  // namespace

KeyExpression readKeyExpression(std::string_view expression) {
    const std::string text = upperCase(trimBlanks(expression));
    KeyExpression key;
    if (!text.empty()) key.field = upperCasedField(text);
    key.upperCased = !key.field.empty();
    if (!key.upperCased) key.field = text;
    return key;
}

std::string upperCasedKeyExpression(std::string_view field) {
    return "UPPER(" + upperCase(field) + ")";
}

}  // namespace tarnwell
