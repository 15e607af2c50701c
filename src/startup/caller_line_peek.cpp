/*
 * Finds out early where the caller is, taking the first source that answers: the command line's
 * handle, then the standard input and output port, then a drop file. An early return hands back
 * the peek as filled so far, so untouched defaults mean that nothing was learned.
 */
#include "startup/caller_line_peek.h"

#include <string>
#include <vector>

#include "common/basic_text.h"
#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "dropfile/drop_file_format.h"
#include "platform/line_channel.h"

namespace tarnwell {

CallerLinePeek peekCallerLine(FileSystem& files, const std::string* configText,
                              std::string_view commandTail) {
    CallerLinePeek peek;
    const CommandLine line = parseCommandLine(commandTail);
    if (line.socketHandle) {
        peek.handle = *line.socketHandle;
        return peek;
    }
    if (configText == nullptr) return peek;
    try {
        const std::vector<ConfigItem> items = readConfigItemsUpTo(*configText, 4);
        if (items.size() < 4) return peek;
        const std::string& item3 = items[2].text;
        const std::string& port = items[3].text;
        if (namesStandardIo(port)) {
            peek.standardIo = true;
            return peek;
        }
        if (trimBlanks(port) == "COM0") return peek;
        const std::string path = line.dropFilePath.empty() ? item3 : line.dropFilePath;
        const DropFileFormat* format = findDropFileFormat(detectDropFileKind(path));
        if (format == nullptr || !format->namesCallerLine) return peek;
        // Text and path are stored before the format's reader runs, so that a throw from it still
        // leaves both for start-up to reuse.
        peek.dropFileText = files.readFile(path);
        peek.dropFilePath = path;
        // The reader needs a Caller to fill, but only the handle is kept.
        Caller caller;
        DropFileLine described;
        format->read(*peek.dropFileText, DropFileContext{}, caller, described);
        peek.handle = described.socketHandle.value_or(-1);
    } catch (...) {
    }
    return peek;
}

}  // namespace tarnwell
