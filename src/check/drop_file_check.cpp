// The drop file, read as its name tells by the door's own readers.
#include "check/drop_file_check.h"

#include "check/check_files.h"
#include "common/basic_text.h"
#include "dropfile/drop_file_format.h"

namespace tarnwell {

namespace {

// The kind's name in the report.
std::string kindName(DropFileKind kind) {
    // A kind without a format has no entry to take a name from, so it is shown as "none".
    const DropFileFormat* format = findDropFileFormat(kind);
    return format != nullptr ? format->name : "none";
}

// The command line's facts for the drop-file reader. There is no carrier
// function: the check opens no line, so an Opus caller at 9600 is taken as a
// local log-on (see CheckContext::plan).
DropFileContext contextOf(const CommandLine& line) {
    DropFileContext context;
    context.nodeGiven = line.nodeGiven;
    context.pcboard14 = line.pcboard14;
    context.rbbsRecord = line.rbbsRecord;
    // With no socket on the command line the reader gets -1, as its field is a plain number and
    // cannot be left empty.
    context.socketHandle = line.socketHandle.value_or(-1);
    return context;
}

// The drop file's kind as its name tells it; false (reported against
// `where`, `line`) when the name cannot tell one.
bool dropFileKindByName(Findings& findings, const std::string& name, const std::string& where,
                        size_t line, DropFileKind& kind) {
    try {
        // Detection throws for a name it cannot place. kind is then left as the caller set it, so
        // callers must test the result before using it.
        kind = detectDropFileKind(name);
        return true;
    } catch (const RunTimeError&) {
        findings.problem(
            where, line,
            "The drop file path \"" + name +
                "\" ends in BBS but is shorter than 12 characters, so its kind cannot be "
                "told; the door logs an error for every caller.");
        return false;
    }
}

}  // namespace

Findings checkDropFile(CheckContext& context) {
    Findings findings;
    // Decides only where findings about the name are placed: on the /D= text, which has no line
    // (0), or on the line of item 3 in TARNWELL.DEF.
    const bool fromCommandLine = !context.switches.dropFilePath.empty();
    const std::string named = context.dropFilePath();
    const bool sample = !context.options.dropFile.empty();
    const std::string path = sample ? context.options.dropFile : named;
    // Where the name was written: item 3, or the command line's /D=.
    const std::string namedIn = fromCommandLine ? "/D=" + named : std::string(kConfigFileName);
    const size_t namedOnLine = fromCommandLine ? 0 : context.itemLine(3);
    DropFileKind namedKind = DropFileKind::None;
    // The configured name is judged even when a sample will be read, because that name is what
    // decides how the board's own file is read later.
    if (!dropFileKindByName(findings, named, namedIn, namedOnLine, namedKind)) return findings;
    // A sample is read by its own name, as the door reads the file /D=
    // names: the board passes its drop file by the name it writes.
    DropFileKind kind = namedKind;
    if (sample) {
        if (!dropFileKindByName(findings, path, path, 0, kind)) return findings;
        // A differing kind is only a warning, and the check goes on with the sample's own kind.
        if (kind != namedKind) {
            findings.warning(
                path, 0,
                "By its name the sample is read as " + kindName(kind) + ", but by the name " +
                    (fromCommandLine ? "of /D=" : "in item 3") + ", " + named +
                    ", the board's drop file is read as " + kindName(namedKind) +
                    ": the door reads a drop file as its name tells, so give it the name "
                    "the board writes.");
        }
    }
    std::string content;
    try {
        content = context.files.readFile(path);
    } catch (const RunTimeError& error) {
        // The same failure weighs differently by its cause. A sample was asked for by name, so
        // failing to read it is a problem. The board's own file may well not exist between calls,
        // so its absence is a note, a missing directory a warning, and anything else a problem.
        if (sample) {
            findings.problem(
                path, 0, "The sample drop file given with --drop " + errorSentence(error) + ".");
        } else if (error.code() == ErrorCode::FileNotFound) {
            findings.note(namedIn, namedOnLine,
                          "the drop file " + path +
                              " is not there yet: the board writes it each time a caller opens the "
                              "door. To check one now, give a sample of it with --drop FILE.");
        } else if (error.code() == ErrorCode::PathNotFound) {
            findings.warning(
                namedIn, namedOnLine,
                "The drop file " + path +
                    " cannot be found: a directory on its path is missing. Check the path "
                    "against where the board writes its drop file (with it missing, "
                    "callers meet \"Unable to find/open\" and go back to the board).");
        } else {
            findings.problem(
                namedIn, namedOnLine,
                "The drop file " + path + " " + errorSentence(error) +
                    " (the board writes it when a caller opens the door; without it the "
                    "door shows \"Unable to find/open\" and returns).");
        }
        // context.dropFile stays unset, here and at each return before it is assigned below.
        return findings;
    }
    const DropFileFormat* format = findDropFileFormat(kind);
    if (format == nullptr) return findings;
    DropFileRead read;
    read.kind = kind;
    // Set before the reader runs, so whatever the reader itself stores in this field stands.
    read.caller.nodeNumber = context.switches.nodeNumber;
    try {
        // The reader fills read piece by piece and may throw midway. Working on a local keeps a
        // half-filled result out of the context.
        format->read(content, contextOf(context.switches), read.caller, read.line);
    } catch (const RunTimeError& error) {
        findings.problem(path, 0,
                         "As a " + kindName(kind) + " this drop file " + errorSentence(error) +
                             "; the door stops at start-up.");
        return findings;
    }
    context.dropFile = std::move(read);
    // Refers to the copy in the context, since read has been moved from and must not be used any
    // more.
    const Caller& caller = context.dropFile->caller;
    findings.note(path, "read as " + kindName(kind) + " (told by its name)");
    std::string taken = "caller \"" + trimBlanks(caller.userName) + "\", speed \"" +
                        trimBlanks(caller.connectSpeed) + "\"";
    // A speed with the numeric value 0 stands for a local caller. The plan is asked as well,
    // because a caller marked local in the file can still be served on a line or socket, and the
    // report should say which.
    if (numericValue(caller.connectSpeed) == 0) {
        if (context.plan().servedDespiteLocal) {
            taken += std::string(
                         " (the drop file says local, but the caller is served on the "
                         "line of ") +
                     (context.switches.socketHandle ? "/H=" : "item 4") + " all the same)";
        } else {
            taken += " (a local log-on)";
        }
    }
    taken += caller.graphicsMode == 2 ? ", ANSI colour" : ", plain text";
    if (!caller.securityLevel.empty()) taken += ", security " + caller.securityLevel;
    if (context.dropFile->line.eightBitLine) taken += ", 8-bit line";
    // Left out when the board gives no minutes. With 25 minutes left and a limit of 45 in item 12
    // the remark is added; with 60 left it is not, nor with exactly 45.
    if (caller.boardMinutesLeft > 0) {
        taken += ", " + trimBlanks(numberText(caller.boardMinutesLeft)) +
                 " minutes left on the board" +
                 (caller.boardMinutesLeft < context.config->config.timeLimitMinutes
                      ? " (fewer than item 12: the visit takes them)"
                      : "");
    }
    findings.note(path, taken);
    if (trimBlanks(caller.userName).empty()) {
        findings.warning(path, 0, "The drop file names no caller.");
    }
    const int minimum = context.config->config.minimumSecurity;
    // A lowest level of 0 turns both tests off. A format that gives no level shuts out every
    // caller, so that is a problem of item 13. Otherwise only this caller is concerned, which is a
    // note: with a lowest level of 20, security 10 is refused and 20 is admitted.
    if (minimum > 0 && !format->givesSecurityLevel) {
        findings.problem(kConfigFileName, context.itemLine(13),
                         "The " + kindName(kind) +
                             " gives no security level, so with a lowest level of " +
                             std::to_string(minimum) + " every caller is refused; write 0.");
    } else if (minimum > 0 && minimum > numericValue(caller.securityLevel)) {
        findings.note(path, "this caller would be refused: the lowest security admitted is " +
                                std::to_string(minimum));
    }
    return findings;
}

}  // namespace tarnwell
