#include "makedb/door_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "check/configuration_check.h"
#include "common/basic_text.h"
#include "common/run_time_error.h"
#include "doorfiles/config_file.h"
#include "doorfiles/definition_file.h"
#include "files/dos_path.h"
#include "files/posix_file_system.h"
#include "files/temporary_file.h"
#include "makedb/door_record.h"

namespace tarnwell {

namespace {

// The lines shown for a kept file that differs from this run's.
constexpr size_t kChangesShown = 30;
// No file of a door comes near this; a longer one is the sysop's.
constexpr size_t kLongestDoorFile = 1u << 20;

// A file of the folder by its name in any case, as the door finds it: its
// path, or empty when there is none.
std::string existingFile(const std::string& folder, const std::string& name) {
    const std::string path = resolveDosName(name, folder);
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? path : std::string();
}

// Writes a new file; false with `error` when it cannot (then none is left).
bool writeNewFile(const std::string& path, const std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += size_t(put);
    }
    const int writeErrno = errno;
    if (::close(fd) != 0 || done != text.size()) {
        error = path + ": cannot write: " + std::strerror(done != text.size() ? writeErrno : errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// How a kept TARNWELL.DEF and the definition file it names differ from the
// table: one sentence each.
std::vector<std::string> keptMismatches(const DoorTable& table, FileSystem& files,
                                        const std::vector<std::string>& kept) {
    std::vector<std::string> found;
    const auto isKept = [&](const std::string& name) {
        return std::find(kept.begin(), kept.end(), name) != kept.end();
    };
    DoorConfig config;
    try {
        readConfigText(files.readFile(kConfigFileName), config);
    } catch (const RunTimeError&) {
        if (isKept(kConfigFileName))
            found.push_back("TARNWELL.DEF (kept) cannot be read as 13 items");
        return found;
    }
    const int topics = int(table.indexes.size());
    if (isKept(kConfigFileName) && config.topicCount != topics) {
        found.push_back("TARNWELL.DEF (kept) counts " +
                        countOf(config.topicCount, "topic", "topics") + "; the table has " +
                        countOf(topics, "index", "indexes"));
    }
    const std::string definitionName = trimBlanks(config.definitionFile);
    if (!isKept(kDoorDefinitionFile) && !isKept(kConfigFileName)) return found;
    DefinitionFile definition;
    try {
        definition = readDefinitionText(files.readFile(definitionName), config.topicCount);
    } catch (const RunTimeError&) {
        found.push_back(definitionName + " (kept) cannot be read for " +
                        countOf(config.topicCount, "topic", "topics"));
        return found;
    }
    const std::string what = definitionName + " (kept)";
    if (definition.tableName != upperCase(table.tableFile)) {
        found.push_back(what + " names the table " + definition.tableName + ", not " +
                        upperCase(table.tableFile));
    }
    for (size_t t = 0; t < definition.indexFiles.size(); ++t) {
        const std::string built = t < table.indexes.size() ? upperCase(table.indexes[t].file) : "";
        if (definition.indexFiles[t] != built) {
            found.push_back(
                what + " names " + definition.indexFiles[t] + " for topic " +
                std::to_string(t + 1) + "; " +
                (built.empty() ? "this build has no index for it" : "this build wrote " + built));
        }
    }
    if (definition.groups.size() != table.fields.size()) {
        found.push_back(what + " has " +
                        countOf(definition.groups.size(), "field group", "field groups") +
                        "; the table has " + countOf(table.fields.size(), "field", "fields"));
    }
    if (definition.keywordField != table.keywordField) {
        found.push_back(
            what + " marks " +
            (definition.keywordField == 0
                 ? std::string("no keyword field")
                 : "field " + std::to_string(definition.keywordField) + " as the keyword field") +
            "; this build asked for " +
            (table.keywordField == 0 ? std::string("none")
                                     : table.fields[size_t(table.keywordField - 1)].name +
                                           " (field " + std::to_string(table.keywordField) + ")"));
    }
    return found;
}

// The text of the file at `path`, when it is a regular file of at most
// kLongestDoorFile bytes that can be read.
std::optional<std::string> readDoorFile(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        uint64_t(info.st_size) > kLongestDoorFile) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Puts `text` in place of the file at `path` in one step (written beside it
// and renamed over it), so that a door reading it meanwhile sees the old
// file or the new one whole. False with `error` when it cannot.
bool replaceFile(const std::string& path, const std::string& text, std::string& error) {
    TemporaryFile file;
    if (!file.create(path, error)) return false;
    file.write(text);
    return file.finish(error) && file.commit(error);
}

// What became of each file of the door, for the summary.
struct DoorOutcome {
    std::vector<std::string> written;     // new
    std::vector<std::string> rewritten;   // unchanged since the last run, and this run's differs
    std::vector<std::string> same;        // as this run writes it already
    std::vector<std::string> changed;     // changed by the sysop since the last run: kept
    std::vector<std::string> unrecorded;  // no record says the last run wrote it: kept
    std::vector<std::string> unused;      // the record's, no longer made: removed
    std::vector<std::string> unusedKept;  // the same, but changed since: kept
    // Each kept file that differs from this run's, with the lines that
    // would make it match.
    std::vector<std::pair<std::string, std::vector<std::string>>> differences;
    DoorRecord record;  // the files as this run leaves them
    std::vector<std::string> recordOrder;
};

// The record the folder holds; nothing when it has none.
std::optional<DoorRecord> recordOf(const std::string& folder) {
    const std::string path = existingFile(folder, kDoorRecordFile);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = readDoorFile(path);
    return text ? readDoorRecord(*text) : DoorRecord{};
}

// One file of this run: written, written afresh, or kept.
bool placeDoorFile(const std::string& folder, const DoorFile& file,
                   const std::optional<DoorRecord>& record, DoorOutcome& outcome,
                   std::string& error) {
    const std::string checksum = sha256Hex(file.text);
    const std::string path = existingFile(folder, file.name);
    if (path.empty()) {
        if (!writeNewFile(folder + "/" + file.name, file.text, error)) return false;
        outcome.written.push_back(file.name);
    } else {
        const std::optional<std::string> current = readDoorFile(path);
        if (current && *current == file.text) {
            outcome.same.push_back(file.name);
        } else {
            const auto recorded =
                record ? record->find(upperCase(file.name)) : DoorRecord::const_iterator();
            const bool unchanged = record && recorded != record->end() && current &&
                                   recorded->second == sha256Hex(*current);
            if (!unchanged) {
                (record ? outcome.changed : outcome.unrecorded).push_back(file.name);
                outcome.differences.push_back(
                    {file.name, current ? lineChanges(*current, file.text, kChangesShown)
                                        : std::vector<std::string>{"(it cannot be read)"}});
                return true;  // the sysop's: not recorded as this run's
            }
            if (!replaceFile(path, file.text, error)) return false;
            outcome.rewritten.push_back(file.name);
        }
    }
    outcome.record[upperCase(file.name)] = checksum;
    outcome.recordOrder.push_back(file.name);
    return true;
}

// The files the record names that this run no longer makes: removed when
// unchanged since, else kept.
void removeUnusedFiles(const std::string& folder, const std::vector<DoorFile>& files,
                       const DoorRecord& record, DoorOutcome& outcome) {
    for (const auto& entry : record) {
        const std::string& name = entry.first;
        const std::string& checksum = entry.second;
        const bool made = std::any_of(files.begin(), files.end(), [&](const DoorFile& file) {
            return upperCase(file.name) == name;
        });
        if (made || name == kDoorRecordFile) continue;
        const std::string path = existingFile(folder, name);
        if (path.empty()) continue;
        const std::optional<std::string> current = readDoorFile(path);
        if (current && sha256Hex(*current) == checksum && ::unlink(path.c_str()) == 0) {
            outcome.unused.push_back(name);
        } else {
            outcome.unusedKept.push_back(name);
        }
    }
}

void reportOutcome(const DoorOutcome& outcome, std::ostream& out) {
    const auto list = [&](const char* what, const std::vector<std::string>& names) {
        if (names.empty()) return;
        out << "  " << what << ":";
        for (const std::string& name : names) out << " " << name;
        out << "\n";
    };
    list("written", outcome.written);
    list("written afresh for this run", outcome.rewritten);
    list("kept as they were", outcome.same);
    list("kept as you changed them", outcome.changed);
    list("kept as yours (no TARNWELL.SUM says tarnwell-makedb wrote them)", outcome.unrecorded);
    list("removed, as no search uses them now", outcome.unused);
    list("kept, though no search uses them now, as you changed them", outcome.unusedKept);
    for (const auto& [name, changes] : outcome.differences) {
        out << "  " << name << " differs from this run's; these lines would make it match:\n";
        for (const std::string& change : changes) out << "    " << change << "\n";
    }
}

// What tarnwell-check finds in the folder: its problems and warnings, and
// its verdict. True when nothing would fail a caller.
bool reportCheck(const DoorTable& table, FileSystem& folder, std::ostream& out) {
    CheckOptions options;
    options.unlistableFolder = [&](const std::string& name) {
        return unlistableFolderOnPath(name, table.folder);
    };
    const CheckReport report = checkConfiguration(folder, options);
    for (const CheckFinding& finding : report.findings) {
        if (finding.level == FindingLevel::Note) continue;
        out << "  " << finding.file;
        if (finding.line > 0) out << ":" << finding.line;
        out << ": " << (finding.level == FindingLevel::Warning ? "warning: " : "")
            << finding.message << "\n";
    }
    const std::string verdict = formatReport(report);
    const size_t last = verdict.rfind('\n', verdict.size() - 2);
    out << verdict.substr(last == std::string::npos ? 0 : last + 1);
    return report.passed();
}

}  // namespace

std::string shellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("-_./+,:@%=").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool writeDoorFiles(const DoorTable& table, const std::string& doorCommand, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> notes;
    const std::vector<DoorFile> files = makeDoorFiles(table, notes);
    const std::optional<DoorRecord> record = recordOf(table.folder);
    DoorOutcome outcome;
    std::string error;
    for (const DoorFile& file : files) {
        if (!placeDoorFile(table.folder, file, record, outcome, error)) {
            err << "tarnwell-makedb: " << error << "\n";
            return false;
        }
    }
    if (record) removeUnusedFiles(table.folder, files, *record, outcome);
    const std::string recordPath = existingFile(table.folder, kDoorRecordFile);
    if (!replaceFile(recordPath.empty() ? table.folder + "/" + kDoorRecordFile : recordPath,
                     doorRecordText(outcome.record, outcome.recordOrder), error)) {
        err << "tarnwell-makedb: " << error << "\n";
        return false;
    }
    out << "door in " << table.folder << ":\n";
    reportOutcome(outcome, out);
    for (const std::string& note : notes) out << "  note: " << note << "\n";
    PosixFileSystem folder(table.folder);
    std::vector<std::string> kept = outcome.same;
    kept.insert(kept.end(), outcome.changed.begin(), outcome.changed.end());
    kept.insert(kept.end(), outcome.unrecorded.begin(), outcome.unrecorded.end());
    for (const std::string& mismatch : keptMismatches(table, folder, kept)) {
        out << "  does not match the table: " << mismatch << "\n";
    }
    if (reportCheck(table, folder, out)) {
        out << "Try it: cd " << shellWord(table.folder) << " && " << doorCommand << "\n";
    }
    return true;
}

}  // namespace tarnwell
