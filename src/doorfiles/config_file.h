// TARNWELL.DEF, the door's own configuration: 13 comma-separated items.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "doorfiles/door_config.h"

namespace tarnwell {

// The configuration file's name, relative to the current directory.
inline constexpr const char* kConfigFileName = "TARNWELL.DEF";

// Upper bound of topicCount: the door keeps one open index file per topic,
// so real databases stay far below it.
constexpr int kMaxTopicCount = 99;

// Fills `config` from the text of a TARNWELL.DEF. Items are read by the rules
// of TextReader::readItem: one per line, several on a line separated by
// commas, or mixed; lines end at CR LF, CR or LF. Converts item 8
// (topicCount, rounded half-even), 12 (timeLimitMinutes) and 13
// (minimumSecurity, rounded).
//
// Throws RunTimeError 62, before any item is taken, when the text ends
// before the 13th item (its cause says how many items were found and which
// is the first missing), and 9 when the topic count is negative or above
// kMaxTopicCount; the items taken before the topic count then stay in
// `config`.
void readConfigText(std::string content, DoorConfig& config);

// One item of TARNWELL.DEF as written, and the line it starts on.
struct ConfigItem {
    std::string text;
    size_t line = 0;
};

// The 13 items of a TARNWELL.DEF text, read as readConfigText reads them.
// Throws RunTimeError 62 when the text ends before the 13th item.
std::array<ConfigItem, 13> readConfigItems(std::string content);

// Fills `config` from items already read, as readConfigText does.
void takeConfigItems(const std::array<ConfigItem, 13>& items, DoorConfig& config);

// The first `count` items of a TARNWELL.DEF text as readConfigItems reads
// them, or as many as there are when the text ends before: for a first look
// at a file that start-up reads and judges in its turn. Never throws.
std::vector<ConfigItem> readConfigItemsUpTo(std::string content, size_t count);

}  // namespace tarnwell
