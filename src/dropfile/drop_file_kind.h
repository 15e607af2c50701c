// The kinds of drop file the door reads, and which one a path names.
#pragma once

#include <string_view>

namespace tarnwell {

enum class DropFileKind { None, PcBoard, WildCat, DorInfo, Rbbs, Opus, Door32, DoorSys };

// Every kind a file can be, each with one row of the format table (checked
// where the table stands): a kind added above goes here too.
inline constexpr DropFileKind kDropFileKinds[] = {
    DropFileKind::PcBoard, DropFileKind::WildCat, DropFileKind::DorInfo, DropFileKind::Rbbs,
    DropFileKind::Opus,    DropFileKind::Door32,  DropFileKind::DoorSys};

// The kind of drop file at `path`, judged by its name alone: the first row of
// the format table (dropfile/drop_file_format.h) whose name test takes it.
// First the file name (after the last slash, backslash or colon), any case:
// DOOR32.SYS is Door32, DOOR.SYS is DoorSys. Then by the path's last
// characters:
// 1. ending in "SYS", any case: PcBoard (PCBOARD.SYS);
// 2. ending in "BBS", any case: the character at position length - 11
//    (counting from 1) decides; "L" or "l" is Opus (the user-record file),
//    anything else WildCat (CALLINFO.BBS). For a path ending in an 8.3 file
//    name that character is the file name's first letter;
// 3. ending in exactly "DEF" or "def" (no other mix of cases): DorInfo;
// 4. anything else: Rbbs (the node file).
// Throws RunTimeError 5 (illegal function call) for a path shorter than 12
// characters that ends in "BBS": it has no character at that position.
DropFileKind detectDropFileKind(std::string_view path);

}  // namespace tarnwell
