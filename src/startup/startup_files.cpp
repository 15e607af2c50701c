/*
 * Loads the configuration, the command line's facts and the drop file into the door, with a
 * ScopeGuard naming the error scope of each file step. door.session.dropFilePath must be set
 * before readDropFile runs, and door.line must exist by the time a reader asks for the carrier.
 * Text that an earlier step already read is moved in, which saves a second read.
 */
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

void readConfig(Door& door, std::optional<std::string> text) {
    ScopeGuard scope(door, ErrorScope::Configuration);
    door.session.currentFile = kConfigFileName;
    readConfigText(text ? std::move(*text) : readStartupFile(door, kConfigFileName), door.config);
    // Entry 0 counts too: a topicCount of 3 makes four entries, 0 to 3.
    door.topics.assign(static_cast<size_t>(door.config.topicCount) + 1, Topic{});
}

CommandLine parseCommandLine(Door& door, std::string_view tail) {
    CommandLine switches = parseCommandLine(tail);
    // Stored before the drop file is read, so a reader that sets no node number leaves this one
    // standing.
    door.session.caller.nodeNumber = switches.nodeNumber;
    return switches;
}

DropFileContext dropFileContextOf(Door& door, const CommandLine& switches) {
    DropFileContext context;
    context.nodeGiven = switches.nodeGiven;
    context.pcboard14 = switches.pcboard14;
    context.rbbsRecord = switches.rbbsRecord;
    context.socketHandle = switches.socketHandle.value_or(-1);
    // Captures door by reference and looks up door.line only when called, so the context must not
    // outlive door.
    context.carrierPresent = [&door] { return door.line->carrierPresent(); };
    return context;
}

void readDropFile(Door& door, StartupFacts& facts, std::optional<DropFileText> firstLook) {
    ScopeGuard detecting(door, ErrorScope::PcBoard);
    const std::string& path = door.session.dropFilePath;
    door.session.currentFile = path;
    door.session.dropFileKind = detectDropFileKind(path);
    const DropFileFormat* format = findDropFileFormat(door.session.dropFileKind);
    if (format == nullptr) return;

    // Nested inside the detecting scope, so a failure while reading or parsing is reported under
    // the format's own scope.
    ScopeGuard reading(door, format->scope);
    const std::string file = firstLook && firstLook->path == path ? std::move(firstLook->text)
                                                                  : readStartupFile(door, path);
    format->read(file, dropFileContextOf(door, facts.switches), door.session.caller,
                 facts.dropFileLine);
}

}  // namespace tarnwell
