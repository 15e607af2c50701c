/*
 * Fills the session from one of two drop files in which a value is known only by its line number.
 * Each reader records the file kind, reads the configured path and walks forward with readLine and
 * skipLines, so a read added or dropped shifts every later field. Name, security level, speed,
 * graphics mode and line width end up in door.session.
 */
#include "startup/text_drop_files.h"

#include <string>

#include "common/basic_text.h"
#include "common/text_reader.h"

namespace tarnwell {

namespace {

constexpr int kLocalDisplayOn = -1;

void skipLines(TextReader& file, int count) {
    for (int i = 0; i < count; ++i) file.readLine();
}

bool beginsWith(const std::string& text, std::string_view prefix) {
    // A text shorter than the prefix, an empty line included, compares unequal and gives false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void readCallInfoFile(Door& door) {
    ScopeGuard scope(door, ErrorScope::WildCat);
    DoorSession& session = door.session;
    session.dropFileKind = DropFileKind::WildCat;
    TextReader file(door.platform.files.readFile(door.config.dropFilePath));

    session.userName = file.readLine();  // line 1
    if (session.userName == "Sysop") session.userName = "SYSOP";
    session.userName += "   ";
    skipLines(file, 2);
    session.securityLevel = file.readLine();  // line 4
    skipLines(file, 1);
    session.graphicsMode = beginsWith(file.readLine(), "COL") ? 2 : 1;  // line 6
    skipLines(file, 20);
    const std::string dataBits = file.readLine();  // line 27
    session.eightBitLine = true;
    if (numericValue(dataBits) == 7) {
        session.graphicsMode = 1;
        session.eightBitLine = false;
    }
    const std::string logOn = file.readLine();  // line 28
    skipLines(file, 2);
    session.connectSpeed = file.readLine();  // line 31
    if (beginsWith(logOn, "LOC")) session.connectSpeed = logOn;
    session.localDisplay = kLocalDisplayOn;
}

void readDorInfoFile(Door& door) {
    ScopeGuard scope(door, ErrorScope::DorInfo);
    DoorSession& session = door.session;
    session.dropFileKind = DropFileKind::DorInfo;
    TextReader file(door.platform.files.readFile(door.config.dropFilePath));

    skipLines(file, 3);
    const std::string port = file.readLine();  // line 4
    std::string speed = file.readLine();       // line 5
    // COM0 or no port at all is a local log-on: speed 0.
    session.connectSpeed = port == "COM0" || port.empty() ? std::string(1, '0') : speed;
    skipLines(file, 1);
    const std::string firstName = file.readLine();  // line 7
    const std::string lastName = file.readLine();   // line 8
    skipLines(file, 1);
    const double graphics = numericValue(file.readLine());  // line 10
    session.securityLevel = file.readLine();                // line 11
    skipLines(file, 1);                                     // line 12

    session.userName = firstName + " " + lastName;
    session.localDisplay = kLocalDisplayOn;
    session.graphicsMode = 1;
    if (graphics == 2) session.graphicsMode = 2;
    // Graphics 1 counts as mode 2 only while nodeGiven is unset; 0 stays at mode 1.
    if (graphics == 1 && !session.nodeGiven) session.graphicsMode = 2;
    // The E must be sought before the next statement reduces the text to its number, which would
    // lose it.
    session.eightBitLine = session.connectSpeed.find('E') == std::string::npos;
    session.connectSpeed = numberText(numericValue(session.connectSpeed));
}

}  // namespace tarnwell
