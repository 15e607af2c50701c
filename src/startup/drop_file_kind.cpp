#include "startup/drop_file_kind.h"

#include <string>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

// The character that tells an Opus user file from CALLINFO.BBS stands 12
// characters from the end: the first letter of an 8.3 file name.
constexpr size_t kOpusLetterFromEnd = 12;

// The file name: what follows the last slash, backslash or drive colon.
std::string_view fileName(std::string_view path) {
    const size_t separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

DropFileKind detectDropFileKind(std::string_view path) {
    const std::string name = upperCase(fileName(path));
    if (name == "DOOR32.SYS") return DropFileKind::Door32;
    if (name == "DOOR.SYS") return DropFileKind::DoorSys;
    const std::string_view last = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    const std::string extension = upperCase(last);
    if (extension == "SYS") return DropFileKind::PcBoard;
    if (extension == "BBS") {
        if (path.size() < kOpusLetterFromEnd) throw RunTimeError(ErrorCode::IllegalFunctionCall);
        const std::string letter = upperCase(path.substr(path.size() - kOpusLetterFromEnd, 1));
        return letter == "L" ? DropFileKind::Opus : DropFileKind::WildCat;
    }
    if (last == "DEF" || last == "def") return DropFileKind::DorInfo;
    return DropFileKind::Rbbs;
}

}  // namespace tarnwell
