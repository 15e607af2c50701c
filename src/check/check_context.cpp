// The caller's line and the drop file as the door would find them from what
// the checks have read so far.
#include "check/check_context.h"

namespace tarnwell {

LinePlan CheckContext::plan() const {
    LineFacts facts;
    facts.portSetting = config->config.portSetting;
    facts.switches = switches;
    if (dropFile) {
        // The check asks no carrier, so an Opus sample at 9600 reads as a
        // local log-on; a caller on the line is served on the port all the
        // same, and that is the line looked at.
        DropFileLine line = dropFile->line;
        line.localLogOn = false;
        facts.dropFile = line;
        facts.connectSpeed = dropFile->caller.connectSpeed;
    }
    return planCallerLine(facts);
}

std::string CheckContext::dropFilePath() const {
    return dropFilePathOf(config->config, switches);
}

}  // namespace tarnwell
