#include "doorfiles/config_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/basic_text.h"
#include "common/run_time_error.h"
#include "common/text_reader.h"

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

std::vector<ConfigItem> readConfigItemsUpTo(std::string content, size_t count) {
    TextReader file(std::move(content));
    std::vector<ConfigItem> items;
    while (items.size() < count) {
        ConfigItem item;
        item.line = file.line();
        try {
            item.text = file.readItem();
        } catch (const RunTimeError& error) {
            if (error.code() != ErrorCode::InputPastEndOfFile) throw;
            break;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::array<ConfigItem, 13> readConfigItems(std::string content) {
    std::vector<ConfigItem> read = readConfigItemsUpTo(std::move(content), 13);
    if (read.size() < 13) throwItemMissing(read.size() + 1);
    std::array<ConfigItem, 13> items;
    std::move(read.begin(), read.end(), items.begin());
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

}  // namespace tarnwell
