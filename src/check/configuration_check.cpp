// The checks in the order a caller meets the files: TARNWELL.DEF, the drop
// file, the line's device, the database, the title and the searches.
#include "check/configuration_check.h"

#include "check/check_context.h"
#include "check/com_device_check.h"
#include "check/config_file_check.h"
#include "check/database_check.h"
#include "check/drop_file_check.h"
#include "check/screens_check.h"

namespace tarnwell {

namespace {

bool always(const CheckContext&) {
    return true;
}
bool configRead(const CheckContext& context) {
    return context.config.has_value();
}
// The definition file's index names are only where the door looks for them
// when item 8 is a number.
bool topicsRead(const CheckContext& context) {
    return context.config && context.config->topicsReadable;
}

struct CheckStep {
    Findings (*run)(CheckContext& context);
    bool (*applies)(const CheckContext& context);
};

constexpr CheckStep kCheckSteps[] = {
    {checkConfigFile, always},
    {checkDropFile, configRead},
    {[](CheckContext& context) { return checkComDevice(context); }, configRead},
    {checkDatabase, topicsRead},
    {[](CheckContext& context) { return checkTitle(context); }, configRead},
    {[](CheckContext& context) { return checkSearches(context); }, topicsRead},
};

}  // namespace

// The other options keep their defaults: no sample drop file, and the COM device looked at by
// probeSerialDevice.
CheckReport checkConfiguration(FileSystem& files, std::string_view commandTail) {
    CheckOptions options;
    options.commandTail = std::string(commandTail);
    return checkConfiguration(files, options);
}

CheckReport checkConfiguration(FileSystem& files, const CheckOptions& options) {
    DbaseLibrary dbase(files);
    CheckContext context{files, dbase, options, parseCommandLine(options.commandTail), {}, {}, {}};
    Findings findings;
    for (const CheckStep& step : kCheckSteps) {
        if (step.applies(context)) findings.add(step.run(context));
    }
    return CheckReport{std::move(findings.list)};
}

}  // namespace tarnwell
