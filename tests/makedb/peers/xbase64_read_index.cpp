// Reads a table and one of its indexes with Xbase64 (Debian's libxbase64),
// for the test that Xbase64 finds the entries of our indexes:
//
//   xbase64_read_index TABLE.DBF INDEX.NDX [KEY]...
//
// prints the key expression as Xbase64 holds it, the result of its own
// index check (0: every record's key, worked out by Xbase64 from the key
// expression, is in the index and leads to that record), every entry in
// index order as "key|record" (trailing blanks cut), and for each KEY the
// record Xbase64's FindKey positions at ("find KEY|record"). Exit code 1
// when a file cannot be opened.
#include <xbase64/xbase64.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Xbase64 3.1.2 keeps the 32-bit numbers of the files in `long`, and these
// two copy 4 bytes into one and return it whole: on a 64-bit machine its
// upper half is whatever the stack held (a table of 118 records reads as
// 140733193388150). The library calls them through the dynamic linker, so
// these definitions, which read the 4 bytes as they stand, take their place.
// Both hosts this runs on store words low byte first, as the files do.
xbLong xbXBase::GetLong(const char* p) {
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

xbULong xbXBase::GetULong(const char* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

namespace {

std::string currentKey(xbNdx& index) {
    char key[XB_MAX_NDX_NODE_SIZE];
    std::memset(key, 0, sizeof key);
    index.GetCurrentKey(key);
    std::string text(key);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xbase64_read_index TABLE.DBF INDEX.NDX [KEY]...\n");
        return 2;
    }
    xbXBase base;
    xbDbf table(&base);
    if (table.OpenDatabase(argv[1]) != XB_NO_ERROR) {
        std::fprintf(stderr, "%s: cannot open the table\n", argv[1]);
        return 1;
    }
    xbNdx index(&table);
    if (index.OpenIndex(argv[2]) != XB_NO_ERROR) {
        std::fprintf(stderr, "%s: cannot open the index\n", argv[2]);
        return 1;
    }
    char expression[512] = {};
    index.GetExpression(expression, sizeof expression - 1);
    std::printf("expression %s\n", expression);
    std::printf("check %d\n", index.CheckIndexIntegrity(0));
    for (int status = index.GetFirstKey(); status == XB_NO_ERROR; status = index.GetNextKey()) {
        std::printf("%s|%ld\n", currentKey(index).c_str(), static_cast<long>(table.GetCurRecNo()));
    }
    for (int k = 3; k < argc; ++k) {
        const int status = index.FindKey(argv[k]);
        const long record = status == XB_FOUND || status == XB_NOT_FOUND
                                ? static_cast<long>(table.GetCurRecNo())
                                : 0;
        std::printf("find %s|%ld\n", argv[k], record);
    }
    return 0;
}
