// The bytes of a greeting as they go on the wire, for the server's tests:
// what the server says (telnet's offers and questions, the cursor question,
// the name prompt) and what a client answers.
#pragma once

#include <string>

#include "serve/code_page.h"

namespace tarnwell::greeting_bytes {

inline const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SUPPRESS-GO-AHEAD
inline const std::string kAskType = "\xff\xfd\x18";             // DO TERMINAL-TYPE
inline const std::string kAcceptOffers = "\xff\xfd\x01\xff\xfd\x03";
inline const std::string kWillType = "\xff\xfb\x18";
inline const std::string kWontType = "\xff\xfc\x18";
inline const std::string kSendType = "\xff\xfa\x18\x01\xff\xf0";
inline const std::string kCursorRequest = "\x1b[6n";
inline const std::string kPrompt = "What is your name? ";

// TERMINAL-TYPE IS `name`.
inline std::string typeIs(const std::string& name) {
    return "\xff\xfa\x18" + std::string(1, '\0') + name + "\xff\xf0";
}

// What a terminal at row 3 answers to the cursor question: one column
// further for UTF-8, two for code page 437.
inline std::string cursorAnswers(CodePage codePage) {
    return codePage == CodePage::Utf8 ? "\x1b[3;1R\x1b[3;2R" : "\x1b[3;1R\x1b[3;3R";
}

}  // namespace tarnwell::greeting_bytes
