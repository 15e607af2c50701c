#include "app/first_look.h"

#include <vector>

#include "doorfiles/config_file.h"
#include "dropfile/drop_file_format.h"
#include "line/line_kinds.h"

namespace tarnwell {

namespace {

// Plans with items 3 and 4 of TARNWELL.DEF, then with the drop file when the
// plan says it may name the line and its row says its kind does. Each plan
// stands as far as the files could be read.
void lookAtTheFiles(FileSystem& files, const std::string* configText, LineFacts& facts,
                    FirstLook& look) {
    if (configText == nullptr) return;
    const std::vector<ConfigItem> items = readConfigItemsUpTo(*configText, 4);
    if (items.size() < 4) return;
    DoorConfig config;
    config.dropFilePath = items[2].text;
    config.portSetting = items[3].text;
    facts.portSetting = config.portSetting;
    look.plan = planCallerLine(facts);
    if (!look.plan.dropFileMayNameLine) return;

    const std::string path = dropFilePathOf(config, facts.switches);
    const DropFileFormat* format = findDropFileFormat(detectDropFileKind(path));
    if (format == nullptr || !format->namesCallerLine) return;
    look.dropFile = DropFileText{path, files.readFile(path)};
    Caller caller;
    DropFileLine line;
    format->read(look.dropFile->text, DropFileContext{}, caller, line);
    facts.dropFile = line;
    facts.connectSpeed = caller.connectSpeed;
    look.plan = planCallerLine(facts);
}

bool callerOnStandardIo(const LinePlan& plan) {
    return lineKindOf(plan.line).onStandardIo(plan.line);
}

}  // namespace

FirstLook lookAtTheCallersLine(FileSystem& files, const std::string* configText,
                               std::string_view commandTail) {
    FirstLook look;
    LineFacts facts;
    facts.switches = parseCommandLine(commandTail);
    look.plan = planCallerLine(facts);
    try {
        lookAtTheFiles(files, configText, facts, look);
    } catch (...) {
        // What cannot be read says nothing: the plan made so far stands.
    }
    look.callerOnStandardIo = callerOnStandardIo(look.plan);
    return look;
}

}  // namespace tarnwell
