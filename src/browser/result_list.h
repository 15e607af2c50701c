// The result list: pages of 18 numbered index entries built from the first
// fields of each record; a row number opens that record.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

constexpr int kPageRows = 18;
constexpr int kMostListFields = 10;

// Builds and shows pages of the search's index until the caller opens a row
// (then the browse), asks for a new search, or quits.
Screen resultList(Door& door, const ChosenSearch& search);

// One row's text: a blank, then each field text followed by a blank while
// the text so far and the field together stay shorter than 79 characters
// (a field that does not fit is left out; later ones may still go in).
std::string resultRowText(const std::vector<std::string>& fieldTexts);

}  // namespace tarnwell
