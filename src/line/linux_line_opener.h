// The door's lines on Linux: each opened by its row (line/line_kinds.h).
#pragma once

#include "line/line_opener.h"

namespace tarnwell {

class LinuxLineOpener : public LineOpener {
public:
    std::unique_ptr<ByteStream> open(const LineSpec& line, std::string_view connectSpeed) override;
    std::string deviceName(const LineSpec& line) const override;
};

}  // namespace tarnwell
