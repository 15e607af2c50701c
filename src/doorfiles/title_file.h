// The title file: the lines the visit opens with.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

// The most title lines shown: the rows of the record area.
constexpr int kTitleRows = 22;

// The lines of a title file's text, at least one (an empty text is
// RunTimeError 62).
std::vector<std::string> readTitleLines(std::string content);

}  // namespace tarnwell
