#include "startup/config_file.h"

#include <string>
#include <utility>

#include "common/basic_text.h"
#include "common/text_reader.h"
#include "startup/startup_file.h"

namespace tarnwell {

namespace {

// Item 8: the topic table will have entries 0 .. topicCount.
int topicCountOf(const std::string& item) {
    const int count = roundToInt(numericValue(item));
    // A count that cannot size the topic table is an error for the log, not
    // a count quietly cut to what fits.
    if (count < 0 || count > kMaxTopicCount) throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    return count;
}

// The items as a sysop knows them, for the report of a file that ends early.
constexpr const char* kItemNames[13] = {
    "the sysop's first name", "the sysop's last name", "the drop file's path", "the port",
    "the board's name",       "the definition file",   "the title file",       "the number of topics",
    "the menu screen file",   "the layout file",       "the idle minutes",     "the time limit",
    "the lowest security level"};

// Input past end of file before item `item` (1 to 13), saying how many were
// found and which is the first missing.
[[noreturn]] void throwItemMissing(size_t item) {
    const size_t found = item - 1;
    throw RunTimeError(ErrorCode::InputPastEndOfFile, kConfigFileName,
                       std::string(kConfigFileName) + " holds " + std::to_string(found) +
                           (found == 1 ? " item" : " items") +
                           " of the 13; the first missing is item " + std::to_string(item) +
                           ", " + kItemNames[found]);
}

}  // namespace

std::array<ConfigItem, 13> readConfigItems(std::string content) {
    TextReader file(std::move(content));
    std::array<ConfigItem, 13> items;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].line = file.line();
        try {
            items[i].text = file.readItem();
        } catch (const RunTimeError& error) {
            if (error.code() != ErrorCode::InputPastEndOfFile) throw;
            throwItemMissing(i + 1);
        }
    }
    return items;
}

void takeConfigItems(const std::array<ConfigItem, 13>& items, DoorConfig& config) {
    config.sysopFirstName = items[0].text;
    config.sysopLastName = items[1].text;
    config.dropFilePath = items[2].text;
    config.portSetting = items[3].text;
    config.bbsName = items[4].text;
    config.definitionFile = items[5].text;
    config.titleScreenFile = items[6].text;
    const std::string& topicCount = items[7].text;
    config.menuScreenFile = items[8].text;
    config.layoutFile = items[9].text;
    config.idleMinutes = items[10].text;
    const std::string& timeLimit = items[11].text;
    const std::string& minimumSecurity = items[12].text;

    config.timeLimitMinutes = numericValue(timeLimit);
    config.topicCount = topicCountOf(topicCount);
    config.minimumSecurity = roundToInt(numericValue(minimumSecurity));
}

void readConfigText(std::string content, DoorConfig& config) {
    takeConfigItems(readConfigItems(std::move(content)), config);
}

void readConfig(Door& door) {
    ScopeGuard scope(door, ErrorScope::Configuration);
    door.session.currentFile = kConfigFileName;
    std::optional<std::string> kept = std::move(door.session.configText);
    door.session.configText.reset();
    readConfigText(kept ? std::move(*kept) : readStartupFile(door, kConfigFileName), door.config);
    door.topics.assign(static_cast<size_t>(door.config.topicCount) + 1, Topic{});
}

}  // namespace tarnwell
