/*
 * Walks a text drop file from the top with one TextReader, so each value is known only by how many
 * lines were read before it. Adding or dropping a readLine or skipLines shifts every later field.
 * Values that depend on two lines are settled once both have been read.
 */
#include "dropfile/text_drop_files.h"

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
    // A text shorter than the prefix, even an empty one, simply does not match; compare does not
    // throw at position 0.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void readCallInfoFile(std::string_view content, const DropFileContext&, Caller& caller,
                      DropFileLine& line) {
    TextReader file{std::string(content)};

    caller.userName = file.readLine();  // line 1
    // Compared before the blanks are appended, or the exact match would fail.
    if (caller.userName == "Sysop") caller.userName = "SYSOP";
    caller.userName += "   ";
    skipLines(file, 2);
    caller.securityLevel = file.readLine();  // line 4
    skipLines(file, 1);
    caller.graphicsMode = beginsWith(file.readLine(), "COL") ? 2 : 1;  // line 6
    skipLines(file, 20);
    const std::string dataBits = file.readLine();  // line 27
    line.eightBitLine = true;
    if (numericValue(dataBits) == 7) {
        caller.graphicsMode = 1;
        line.eightBitLine = false;
    }
    const std::string logOn = file.readLine();  // line 28
    skipLines(file, 2);
    caller.connectSpeed = file.readLine();  // line 31
    if (beginsWith(logOn, "LOC")) caller.connectSpeed = logOn;
    caller.localDisplay = kLocalDisplayOn;
}

void readDorInfoFile(std::string_view content, const DropFileContext& context, Caller& caller,
                     DropFileLine& line) {
    TextReader file{std::string(content)};

    skipLines(file, 3);
    const std::string port = file.readLine();  // line 4
    std::string speed = file.readLine();       // line 5
    // COM0 or no port at all is a local log-on: speed 0.
    caller.connectSpeed = port == "COM0" || port.empty() ? std::string(1, '0') : speed;
    skipLines(file, 1);
    const std::string firstName = file.readLine();  // line 7
    const std::string lastName = file.readLine();   // line 8
    skipLines(file, 1);
    const double graphics = numericValue(file.readLine());  // line 10
    caller.securityLevel = file.readLine();                 // line 11
    skipLines(file, 1);                                     // line 12

    caller.userName = firstName + " " + lastName;
    caller.localDisplay = kLocalDisplayOn;
    caller.graphicsMode = 1;
    if (graphics == 2) caller.graphicsMode = 2;
    if (graphics == 1 && !context.nodeGiven) caller.graphicsMode = 2;
    // The search must come before the conversion below, which drops the text after the number:
    // "2400 BAUD,E,7,1" holds an E and gives a 7-bit line.
    line.eightBitLine = caller.connectSpeed.find('E') == std::string::npos;
    caller.connectSpeed = numberText(numericValue(caller.connectSpeed));
}

}  // namespace tarnwell
