/*
 * Cuts the stem to 7 characters so that a one-digit answer makes 8: CATALOGUE.SCR and 3 give
 * CATALOG3.SCR.
 */
#include "doorfiles/search_files.h"

namespace tarnwell {

std::string searchFileName(const std::string& baseName, const std::string& answer) {
    const size_t dot = baseName.find('.');
    const std::string stem = baseName.substr(0, dot).substr(0, 7);
    const std::string rest = dot == std::string::npos ? "" : baseName.substr(dot);
    return stem + answer + rest;
}

}  // namespace tarnwell
