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

void readConfig(Door& door) {
    ScopeGuard scope(door, ErrorScope::Configuration);
    door.session.currentFile = kConfigFileName;
    TextReader file(door.platform.files.readFile(kConfigFileName));
    DoorConfig& config = door.config;

    config.sysopFirstName = file.readItem();
    config.sysopLastName = file.readItem();
    config.dropFilePath = file.readItem();
    config.portSetting = file.readItem();
    config.bbsName = file.readItem();
    config.definitionFile = file.readItem();
    config.titleScreenFile = file.readItem();
    const std::string topicCount = file.readItem();
    config.menuScreenFile = file.readItem();
    config.layoutFile = file.readItem();
    config.idleMinutes = file.readItem();
    const std::string timeLimit = file.readItem();
    const std::string minimumSecurity = file.readItem();

    config.timeLimitMinutes = numericValue(timeLimit);
    sizeTopicTable(door, topicCount);
    config.minimumSecurity = roundToInt(numericValue(minimumSecurity));
}

}  // namespace tarnwell
