// The rows tarnwell-makedb writes, one at a time, from a CSV file or from
// another program's table.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

class RowSource {
public:
    virtual ~RowSource() = default;
    // False at the end (with `error` when the rest cannot be read). A row
    // whose `fault` is set could not be read; `where` names it for messages
    // ("line 7", "record 12").
    virtual bool next(std::vector<std::string>& values, std::string& where, std::string& fault,
                      std::string& error) = 0;
};

}  // namespace tarnwell
