#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace tarnwell {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of `directory` whose name equals `component` ignoring case, or
// the empty text when there is none.
std::string findIgnoringCase(const std::string& directory, std::string_view component) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        if (sameIgnoringCase(entry->d_name, component)) matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// A DOS-style name with backslashes made slashes, and the base a relative
// one starts at: empty, or a folder ending in '/'.
struct DosPath {
    std::string path;
    std::string base;
};

DosPath dosPath(std::string_view name, std::string_view baseDirectory) {
    DosPath dos{std::string(name), {}};
    std::replace(dos.path.begin(), dos.path.end(), '\\', '/');
    if (!dos.path.empty() && dos.path[0] != '/' && !baseDirectory.empty()) {
        dos.base = baseDirectory;
        if (dos.base.back() != '/') dos.base += '/';
    }
    return dos;
}

// What the walk does with a component that is not there as written.
struct MissingStep {
    enum class Action { Take, Keep, Stop } action;
    std::string name;  // for Take: the name taken in its place
};

// Walks `dos.path` component by component from its base: each component as
// written where it is there (and "." and ".." always), else what
// `onMissing(walked, component)` makes of it, `walked` being the walk so far
// relative to the base. Gives the walk relative to the base, or nothing when
// onMissing stopped it.
template <typename OnMissing>
std::optional<std::string> walkDosPath(const DosPath& dos, OnMissing onMissing) {
    const std::string& path = dos.path;
    std::string walked;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        walked = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(pos, end - pos);
        if (!component.empty()) {
            std::string candidate = walked + component;
            if (!exists(dos.base + candidate) && component != "." && component != "..") {
                const MissingStep step = onMissing(walked, component);
                if (step.action == MissingStep::Action::Stop) return std::nullopt;
                if (step.action == MissingStep::Action::Take) candidate = walked + step.name;
            }
            walked = candidate;
        }
        if (end == path.size()) break;
        if (!walked.empty() && walked.back() != '/') walked += '/';
        pos = end + 1;
    }
    return walked;
}

// Why `folder` cannot be listed: 0 when it can.
int listingError(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return errno;
    ::closedir(dir);
    return 0;
}

}  // namespace

std::string resolveDosName(std::string_view name, std::string_view baseDirectory) {
    const DosPath dos = dosPath(name, baseDirectory);
    if (dos.path.empty()) return {};
    if (exists(dos.base + dos.path)) return dos.base + dos.path;
    // Each missing component is replaced by its case-insensitive match.
    const auto resolved =
        walkDosPath(dos, [&](const std::string& walked, const std::string& component) {
            std::string match = findIgnoringCase(dos.base + walked, component);
            if (match.empty()) return MissingStep{MissingStep::Action::Keep, {}};
            return MissingStep{MissingStep::Action::Take, std::move(match)};
        });
    return dos.base + *resolved;
}

std::string unlistableFolderOnPath(std::string_view name, std::string_view baseDirectory) {
    const DosPath dos = dosPath(name, baseDirectory);
    std::string unlistable;
    walkDosPath(dos, [&](const std::string& walked, const std::string& component) {
        const std::string folder = dos.base + walked;
        const int error = listingError(folder);
        if (error == EACCES) {
            unlistable = walked;
            while (unlistable.size() > 1 && unlistable.back() == '/') unlistable.pop_back();
            if (unlistable.empty()) unlistable = ".";
        }
        if (error != 0) return MissingStep{MissingStep::Action::Stop, {}};
        std::string match = findIgnoringCase(folder, component);
        if (match.empty()) return MissingStep{MissingStep::Action::Stop, {}};
        return MissingStep{MissingStep::Action::Take, std::move(match)};
    });
    return unlistable;
}

}  // namespace tarnwell
