// What opens the caller's line for the door: the stream of the line a
// LineSpec names, and the name a sysop knows it by. The door's lines own
// the streams it opens.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "line/byte_stream.h"
#include "line/line_spec.h"

namespace tarnwell {

class LineOpener {
public:
    virtual ~LineOpener() = default;
    // Opens the line the LineSpec names at `connectSpeed` in its format
    // (lineParameters, such as ",N,8,1,CS,DS,CD": parity, data bits, stop
    // bits; CS, DS and CD mean no waiting for CTS, DSR or carrier). Throws
    // RunTimeError (52/53/64/68/70/...) when it cannot be opened.
    virtual std::unique_ptr<ByteStream> open(const LineSpec& line,
                                             std::string_view connectSpeed) = 0;
    // The device the line opens, as a sysop knows it (the serial device's
    // path for COMn, such as /dev/ttyUSB0): the name that messages about a
    // line that cannot be opened give. Never throws.
    virtual std::string deviceName(const LineSpec& line) const = 0;
};

}  // namespace tarnwell
