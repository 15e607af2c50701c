/*
 * Normalises a name in memory, without touching the disk.
 */
#include "dbase/database_file_name.h"

#include "common/basic_text.h"

namespace tarnwell {

std::string databaseFileName(std::string_view name, std::string_view defaultExtension) {
    std::string packed;
    for (char c : name) {
        if (c != ' ') packed.push_back(c);
    }
    packed = upperCase(packed);
    // A dot in a directory does not count: with ".DBF", DATA.V1\NOTES becomes DATA.V1\NOTES.DBF.
    const size_t separator = packed.find_last_of("/\\");
    const size_t lastStart = separator == std::string::npos ? 0 : separator + 1;
    if (packed.find('.', lastStart) == std::string::npos) packed += defaultExtension;
    return packed;
}

}  // namespace tarnwell
