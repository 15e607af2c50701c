// The record tarnwell-makedb --door keeps in a door's folder of the files it
// wrote there, so that a run made again can tell the files the sysop has
// changed since (kept) from those it may write afresh for the table.
//
// TARNWELL.SUM holds one line per file, as sha256sum writes them: the
// file's SHA-256 checksum in 64 lower-case hexadecimal digits, two blanks,
// its name; LF line ends. `sha256sum -c TARNWELL.SUM` in the folder tells
// the same: a file that fails there has been changed since.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

inline constexpr const char* kDoorRecordFile = "TARNWELL.SUM";

// The SHA-256 checksum of `bytes`, in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

// The checksum recorded for each file, by its name upper-cased.
using DoorRecord = std::map<std::string, std::string>;

// Reads the record's text; a line that is not "CHECKSUM  NAME" is passed over.
DoorRecord readDoorRecord(std::string_view text);

// The record's text: one line per file, in the order of `names`.
std::string doorRecordText(const DoorRecord& record, const std::vector<std::string>& names);

// The lines that would turn the text `was` into `now` (line ends of either
// kind), in order: "- LINE" for one to take out, "+ LINE" for one to put
// in. At most `most` of them, then "... and N more lines"; for texts too
// long to compare line by line, one line that says so.
std::vector<std::string> lineChanges(std::string_view was, std::string_view now, size_t most);

}  // namespace tarnwell
