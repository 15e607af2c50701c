/*
 * Tells the drop file's kind from its path, looks up the format for that kind and lets the
 * format's reader fill the session. The text comes from an earlier read kept in the session if its
 * path matches, otherwise from disk.
 */
#include "startup/drop_file.h"

#include <optional>
#include <string>
#include <utility>

#include "dropfile/drop_file_format.h"
#include "startup/startup_file.h"

namespace tarnwell {

DropFileContext dropFileContextOf(Door& door) {
    DropFileContext context;
    context.nodeGiven = door.session.nodeGiven;
    context.pcboard14 = door.session.pcboard14;
    context.rbbsRecord = door.session.rbbsRecord;
    context.socketHandle = door.session.lineSpec.socketHandle;
    // Runs only when a reader calls it, so door.line must be set by then and door must outlive the
    // context.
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
    // A moved-from optional still holds a value, so the reset is what marks the kept text as used.
    door.session.dropFileText.reset();
    const std::string file = kept && door.session.dropFileReadPath == door.config.dropFilePath
                                 ? std::move(*kept)
                                 : readStartupFile(door, door.config.dropFilePath);
    format->read(file, dropFileContextOf(door), door.session.caller, door.session.lineSpec);
}

}  // namespace tarnwell
