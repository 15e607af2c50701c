// tarnwell-check on a door directory in memory: three 16-bit lengths (low
// byte first) of TARNWELL.DEF, the drop file DORINFO1.DEF and the definition
// file ELEMENTS.DEF, then those bytes; the rest is the command tail. The
// check never throws for what a file holds, and every finding names a file.
// No table or index is in memory, so the checks of their contents are left
// to the tests; the dbase target fuzzes the readers those checks use.
#include "check/configuration_check.h"

#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_bytes.h"
#include "support/fake_platform.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint16_t configLength = in.word();
    const uint16_t dropLength = in.word();
    const uint16_t definitionLength = in.word();
    testing::MemoryFileSystem files;
    files.files["TARNWELL.DEF"] = in.take(configLength);
    files.files["DORINFO1.DEF"] = in.take(dropLength);
    files.files["ELEMENTS.DEF"] = in.take(definitionLength);
    files.files["TITLE.TXT"] = "Title\r\n";
    files.files["MENU.SCR"] = "Menu\r\n";
    CheckOptions options;
    options.commandTail = in.rest();
    // No real device is looked at: a COM port's device is always missing.
    options.probeDevice = [](const std::string&) { return DeviceProbe{DeviceState::Missing, 2}; };
    try {
        const CheckReport report = checkConfiguration(files, options);
        for (const CheckFinding& finding : report.findings) {
            if (finding.file.empty() || finding.message.empty()) __builtin_trap();
        }
        if (formatReport(report).empty()) __builtin_trap();
    } catch (const std::exception&) {
        __builtin_trap();
    }
    return 0;
}
