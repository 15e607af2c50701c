/*
 * Collects lines up to the text's end, reading before testing so that an empty text is an error.
 */
#include "doorfiles/title_file.h"

#include <utility>

#include "common/text_reader.h"

namespace tarnwell {

std::vector<std::string> readTitleLines(std::string content) {
    TextReader reader(std::move(content));
    std::vector<std::string> lines;
    do {
        lines.push_back(reader.readLine());
    } while (!reader.atEnd());
    return lines;
}

}  // namespace tarnwell
