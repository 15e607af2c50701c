/*
 * Derives the first and last name from the caller's full name and fixes the case of a name in
 * place. The two steps are independent: splitting only cuts text, and capitalising works on
 * whatever string it is given.
 */
#include "startup/caller_name.h"

namespace tarnwell {

void splitName(Door& door) {
    DoorSession& session = door.session;
    const size_t blank = session.caller.userName.find(' ');
    if (blank == std::string::npos) {
        session.caller.firstName = session.caller.userName;
        session.caller.lastName.clear();
        return;
    }
    session.caller.firstName = session.caller.userName.substr(0, blank);
    const std::string padded = session.caller.userName + "  ";
    // For "JOHN " the blank is at 4 and the padding is found at 5, giving an empty last name.
    const size_t end = padded.find("  ", blank + 1);  // found: the padding is there
    session.caller.lastName = padded.substr(blank + 1, end - blank - 1);
}

namespace {

// Taken as unsigned, so bytes from 128 up also end a word.
bool endsWord(unsigned char c) {
    return c < 'A' || (c >= '[' && c <= '_') || c > '{';
}

}  // namespace

void capitaliseName(std::string& name) {
    bool insideWord = false;
    for (char& character : name) {
        const auto c = static_cast<unsigned char>(character);
        if (!insideWord && c >= 'a' && c <= 'z') {
            character = static_cast<char>(c - 'a' + 'A');
        } else if (insideWord && c >= 'A' && c <= 'Z') {
            character = static_cast<char>(c - 'A' + 'a');
        }
        insideWord = !endsWord(c);
    }
}

}  // namespace tarnwell
