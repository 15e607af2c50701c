// tarnwell-makedb --door: the files of a whole door around the table it
// built (TARNWELL.DEF for a local trial, its DORINFO1.DEF, the definition
// file, the title, the search menu, one screen and one layout per search),
// all in CR LF, made in memory; door_folder.h puts them into the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/value_encoding.h"

namespace tarnwell {

// The table a door is made around.
struct DoorTable {
    std::string folder;     // the door's folder
    std::string tableFile;  // the table's file name in it, as written there
    std::vector<FieldSpec> fields;
    struct Index {
        int field = 0;     // from 1
        std::string file;  // its file name in the folder
        bool anyCase = false;  // its keys upper-cased: found as typed in any case
    };
    std::vector<Index> indexes;  // one topic each, in menu order
    int keywordField = 0;        // from 1; 0: no keyword search
    uint64_t records = 0;
};

// The files' names.
inline constexpr const char* kDoorDropFile = "DORINFO1.DEF";
inline constexpr const char* kDoorDefinitionFile = "DATABASE.DEF";
inline constexpr const char* kDoorTitleFile = "TITLE.TXT";
inline constexpr const char* kDoorMenuFile = "MENU.SCR";
inline constexpr const char* kDoorLayoutFile = "LAYOUT.LAY";

// One file of the door: its name in the folder and its text.
struct DoorFile {
    std::string name;
    std::string text;
};

// Every file of the door, made in memory. Fields that the layouts have no
// room for (rows 1 to 22, two to a row once one to a row is too many) are
// left out of them, each named in `notes`.
std::vector<DoorFile> makeDoorFiles(const DoorTable& table, std::vector<std::string>& notes);

}  // namespace tarnwell
