#include "startup/config_file.h"

#include <string>

#include "common/basic_text.h"
#include "common/text_reader.h"

namespace tarnwell {

namespace {

// Item 8: the topic table has entries 0 .. topicCount.
void sizeTopicTable(Door& door, const std::string& item) {
    int count = roundToInt(numericValue(item));
    if (count < 0) throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    if (count > kMaxTopicCount) count = kMaxTopicCount;
    door.config.topicCount = count;
    door.topics.assign(static_cast<size_t>(count) + 1, Topic{});
}

}  // namespace

std::array<ConfigItem, 13> readConfigItems(std::string content) {
    TextReader file(std::move(content));
    std::array<ConfigItem, 13> items;
    for (ConfigItem& item : items) {
        item.line = file.line();
        item.text = file.readItem();
    }
    return items;
}

void readConfig(Door& door) {
    ScopeGuard scope(door, ErrorScope::Configuration);
    door.session.currentFile = kConfigFileName;
    const std::array<ConfigItem, 13> items =
        readConfigItems(door.platform.files.readFile(kConfigFileName));
    DoorConfig& config = door.config;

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
    sizeTopicTable(door, topicCount);
    config.minimumSecurity = roundToInt(numericValue(minimumSecurity));
}

}  // namespace tarnwell
