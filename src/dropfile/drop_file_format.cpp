#include "dropfile/drop_file_format.h"

#include <algorithm>
#include <ranges>
#include <string>

#include "common/basic_text.h"
#include "dropfile/board_drop_files.h"
#include "dropfile/record_drop_files.h"
#include "dropfile/text_drop_files.h"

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

std::string_view lastThree(std::string_view path) {
    return path.size() >= 3 ? path.substr(path.size() - 3) : path;
}

bool namedDoor32(std::string_view path) {
    return upperCase(fileName(path)) == "DOOR32.SYS";
}

bool namedDoorSys(std::string_view path) {
    return upperCase(fileName(path)) == "DOOR.SYS";
}

bool endsInSys(std::string_view path) {
    return upperCase(lastThree(path)) == "SYS";
}

bool endsInBbs(std::string_view path) {
    return upperCase(lastThree(path)) == "BBS";
}

// An Opus user file ends in BBS with an "L" 12 characters from the end; a
// shorter name ending in BBS cannot be told from CALLINFO.BBS.
bool namedOpus(std::string_view path) {
    if (!endsInBbs(path)) return false;
    if (path.size() < kOpusLetterFromEnd) throw RunTimeError(ErrorCode::IllegalFunctionCall);
    return upperCase(path.substr(path.size() - kOpusLetterFromEnd, 1)) == "L";
}

bool endsInDef(std::string_view path) {
    const std::string_view last = lastThree(path);
    return last == "DEF" || last == "def";
}

// The RBBS node file has no name of its own: it is whatever else is named.
bool namedAnything(std::string_view) {
    return true;
}

constexpr DropFileFormat kDropFileFormats[] = {
    {DropFileKind::Door32, namedDoor32, readDoor32File, ErrorScope::Door32,
     "ERROR WITH DOOR32.SYS FILE ", "DOOR32.SYS", true, true},
    {DropFileKind::DoorSys, namedDoorSys, readDoorSysFile, ErrorScope::DoorSys,
     "ERROR WITH DOOR.SYS FILE ", "DOOR.SYS", true, false},
    {DropFileKind::PcBoard, endsInSys, readPcBoardFile, ErrorScope::PcBoard,
     "ERROR WITH PCBoard.SYS FILE: ", "PCBOARD.SYS", false, false},
    {DropFileKind::Opus, namedOpus, readOpusUserRecord, ErrorScope::Opus, "ERROR WITH OPUS's ",
     "Opus user record", true, false},
    {DropFileKind::WildCat, endsInBbs, readCallInfoFile, ErrorScope::WildCat,
     "ERROR WITH WILDCAT'S CALLINFO.BBS FILE ", "CALLINFO.BBS (WildCat)", true, false},
    {DropFileKind::DorInfo, endsInDef, readDorInfoFile, ErrorScope::DorInfo,
     "ERRROR WITH DORINFOx.DEF FILE ", "DORINFOx.DEF", true, false},
    {DropFileKind::Rbbs, namedAnything, readRbbsNodeRecord, ErrorScope::Rbbs,
     "ERRROR WITH RBBS's MESSAGE FILE ", "RBBS node file", false, false},
};

constexpr int rowsOf(DropFileKind kind) {
    int rows = 0;
    for (const DropFileFormat& format : kDropFileFormats) rows += format.kind == kind ? 1 : 0;
    return rows;
}

constexpr int rowsOf(ErrorScope scope) {
    int rows = 0;
    for (const DropFileFormat& format : kDropFileFormats) rows += format.scope == scope ? 1 : 0;
    return rows;
}

// A kind without a row would be read by the row below it that takes its name
// (in the end the RBBS node file's, which takes every name), and a scope
// shared by two rows would give the trap the first row's message.
static_assert(std::ranges::all_of(kDropFileKinds,
                                  [](DropFileKind kind) { return rowsOf(kind) == 1; }),
              "every kind of drop file has one row");
static_assert(std::ranges::size(kDropFileFormats) == std::ranges::size(kDropFileKinds),
              "every row is of a kind in kDropFileKinds");
static_assert(std::ranges::all_of(kDropFileFormats,
                                  [](const DropFileFormat& format) {
                                      return rowsOf(format.scope) == 1;
                                  }),
              "every row has an error scope of its own");
static_assert(std::ranges::rbegin(kDropFileFormats)->namedSo == namedAnything,
              "the row that takes every name is the last");

}  // namespace

std::span<const DropFileFormat> dropFileFormats() {
    return kDropFileFormats;
}

const DropFileFormat* findDropFileFormat(DropFileKind kind) {
    for (const DropFileFormat& format : kDropFileFormats) {
        if (format.kind == kind) return &format;
    }
    return nullptr;
}

const DropFileFormat* findDropFileFormat(ErrorScope scope) {
    for (const DropFileFormat& format : kDropFileFormats) {
        if (format.scope == scope) return &format;
    }
    return nullptr;
}

}  // namespace tarnwell
