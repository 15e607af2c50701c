/*
 * Maps DOS-style names onto a case-sensitive file system by walking the path one component at a
 * time, and explains a walk that got stuck on a folder it could not list. Both public functions
 * convert separators, apply the base and pick matches through the same helpers, so a change to one
 * walk needs the same change in the other, or the explanation no longer fits the resolution.
 * Nothing is cached: each call looks at the disk afresh.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarnwell {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    // lstat does not follow a final symbolic link, so a dangling one counts as present and keeps
    // its spelling.
    return ::lstat(path.c_str(), &info) == 0;
}

// Folds only ASCII a-z; other bytes must match exactly.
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
    // readdir promises no order; sorting makes the choice repeatable, with README before Readme.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

}  // namespace

std::string resolveDosName(std::string_view name, std::string_view baseDirectory) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return path;
    std::string resolved;
    if (path[0] != '/' && !baseDirectory.empty()) {
        resolved = baseDirectory;
        if (resolved.back() != '/') resolved += '/';
    }
    if (exists(resolved + path)) return resolved + path;

    // Walk the components, replacing each one that is missing by its
    // case-insensitive match.
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(pos, end - pos);
        if (!component.empty()) {
            std::string candidate = resolved + component;
            if (!exists(candidate) && component != "." && component != "..") {
                const std::string match = findIgnoringCase(resolved, component);
                // Without a match the component stays as written, and the rest is still appended.
                if (!match.empty()) candidate = resolved + match;
            }
            resolved = candidate;
        }
        if (end == path.size()) break;
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        pos = end + 1;
    }
    return resolved;
}

std::string unlistableFolderOnPath(std::string_view name, std::string_view baseDirectory) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return {};
    std::string base;
    if (path[0] != '/' && !baseDirectory.empty()) {
        base = baseDirectory;
        if (base.back() != '/') base += '/';
    }
    std::string resolved;  // the walk so far, relative to the base
    size_t pos = path[0] == '/' ? 1 : 0;
    if (pos == 1) resolved = "/";
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(pos, end - pos);
        if (!component.empty()) {
            std::string candidate = resolved + component;
            if (!exists(base + candidate) && component != "." && component != "..") {
                const std::string folder = base + resolved;
                // findIgnoringCase returns empty both for an unlistable folder and for no match,
                // so the folder is opened here first to tell them apart.
                DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
                if (dir == nullptr) {
                    if (errno != EACCES) return {};
                    std::string shown = resolved;
                    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
                    // Empty means the walk was still at its start, the base or current directory.
                    return shown.empty() ? "." : shown;
                }
                ::closedir(dir);
                const std::string match = findIgnoringCase(folder, component);
                if (match.empty()) return {};
                candidate = resolved + match;
            }
            resolved = candidate;
        }
        if (end == path.size()) break;
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        pos = end + 1;
    }
    return {};
}

}  // namespace tarnwell
