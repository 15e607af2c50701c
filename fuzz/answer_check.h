// What readLine promises about an answer, checked by the targets that fuzz it:
// at most 255 characters, no control character and no ";" (the text from the
// first ";" on is kept for the next answers).
#pragma once

#include <string>

inline void checkAnswer(const std::string& answer) {
    if (answer.size() > 255) __builtin_trap();
    for (char c : answer) {
        if (static_cast<unsigned char>(c) < 32 || c == ';') __builtin_trap();
    }
}
