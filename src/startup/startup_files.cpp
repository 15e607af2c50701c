#include "startup/startup_files.h"

#include <optional>
#include <string>
#include <utility>

#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "dropfile/drop_file_format.h"

namespace tarnwell {

namespace {

bool cannotBeOpened(ErrorCode code) {
    switch (code) {
        case ErrorCode::FileNotFound:
        case ErrorCode::PathNotFound:
        case ErrorCode::PermissionDenied:
        case ErrorCode::PathFileAccessError:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string readStartupFile(Door& door, std::string_view name) {
    try {
        return door.platform.files.readFile(name);
    } catch (const RunTimeError& error) {
        if (!cannotBeOpened(error.code())) throw;
        throw RunTimeError(ErrorCode::FileNotFound, error.file(), error.cause());
    }
}

void readConfig(Door& door) {
    ScopeGuard scope(door, ErrorScope::Configuration);
    door.session.currentFile = kConfigFileName;
    std::optional<std::string> kept = std::move(door.session.configText);
    door.session.configText.reset();
    readConfigText(kept ? std::move(*kept) : readStartupFile(door, kConfigFileName), door.config);
    door.topics.assign(static_cast<size_t>(door.config.topicCount) + 1, Topic{});
}

void parseCommandLine(Door& door, std::string_view tail) {
    door.session.switches = parseCommandLine(tail);
    door.session.caller.nodeNumber = door.session.switches.nodeNumber;
}

DropFileContext dropFileContextOf(Door& door) {
    const CommandLine& switches = door.session.switches;
    DropFileContext context;
    context.nodeGiven = switches.nodeGiven;
    context.pcboard14 = switches.pcboard14;
    context.rbbsRecord = switches.rbbsRecord;
    context.socketHandle = switches.socketHandle.value_or(-1);
    context.carrierPresent = [&door] { return door.line->carrierPresent(); };
    return context;
}

void readDropFile(Door& door) {
    ScopeGuard detecting(door, ErrorScope::PcBoard);
    door.session.currentFile = door.config.dropFilePath;
    door.session.dropFileKind = detectDropFileKind(door.config.dropFilePath);
    const DropFileFormat* format = findDropFileFormat(door.session.dropFileKind);
    if (format == nullptr) return;

    ScopeGuard reading(door, format->scope);
    std::optional<std::string> kept = std::move(door.session.dropFileText);
    door.session.dropFileText.reset();
    const std::string file = kept && door.session.dropFileReadPath == door.config.dropFilePath
                                 ? std::move(*kept)
                                 : readStartupFile(door, door.config.dropFilePath);
    format->read(file, dropFileContextOf(door), door.session.caller, door.session.dropFileLine);
}

}  // namespace tarnwell
