// Small helpers for the dBASE tests: a temporary folder, and table bytes made
// by hand for files that no writer would produce.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "dbase/format.h"

namespace tarnwell::dbase_test {

// A fresh folder under /tmp, removed with its files at the end.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/tarnwell-dbase-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        for (const std::string& name : files()) {
            const std::string path = path_ + "/" + name;
            if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
        }
        ::rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

struct RawField {
    std::string name;
    char type;
    int length;
};

// A table as dBASE III lays it out, with every count computed honestly;
// tests then damage the bytes they are about.
inline std::string tableBytes(const std::vector<RawField>& fields,
                              const std::vector<std::string>& records, char version = 0x03) {
    uint32_t recordLength = 1;
    for (const RawField& f : fields) recordLength += f.length;
    std::string bytes;
    bytes += version;
    bytes += std::string("\x7E\x01\x01", 3);
    append32(bytes, static_cast<uint32_t>(records.size()));
    append16(bytes, static_cast<uint32_t>(32 + 32 * fields.size() + 1));
    append16(bytes, recordLength);
    bytes += std::string(20, '\0');
    for (const RawField& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = char(f.length);
        bytes += d;
    }
    bytes += '\x0D';
    for (const std::string& r : records) {
        std::string record = " " + r;
        record.resize(recordLength, ' ');
        bytes += record;
    }
    bytes += '\x1A';
    return bytes;
}

}  // namespace tarnwell::dbase_test
