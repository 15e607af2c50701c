// The report: counting its findings and printing them as the tool does.
#include <algorithm>

#include "check/configuration_check.h"

namespace tarnwell {

// Goes through all findings on each call; nothing is cached, so findings added later are counted
// by the next call.
int CheckReport::count(FindingLevel level) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const CheckFinding& f) { return f.level == level; }));
}

std::string formatReport(const CheckReport& report) {
    std::string out;
    for (const CheckFinding& finding : report.findings) {
        out += finding.file;
        if (finding.line > 0) out += ":" + std::to_string(finding.line);
        out += ": ";
        if (finding.level == FindingLevel::Warning) out += "warning: ";
        if (finding.level == FindingLevel::Note) out += "note: ";
        out += finding.message + "\n";
    }
    const int problems = report.count(FindingLevel::Problem);
    const int warnings = report.count(FindingLevel::Warning);
    const std::string warningText =
        std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // Problems alone decide: two warnings and no problem still read "ready for callers (2
    // warnings)".
    if (problems == 0) {
        out += "tarnwell-check: ready for callers (" + warningText + ").\n";
    } else {
        out += "tarnwell-check: " + std::to_string(problems) +
               (problems == 1 ? " problem" : " problems") + " would fail a caller (" + warningText +
               ").\n";
    }
    return out;
}

}  // namespace tarnwell
