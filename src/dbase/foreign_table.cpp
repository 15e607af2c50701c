#include "dbase/foreign_table.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "dbase/format.h"
#include "dbase/index_keys.h"

namespace tarnwell {

// The layouts read here are described in other_writers.md. Every count and
// offset taken from a file is checked against the file's size before use.

namespace {

// next() reads at most this many records at once, and fewer when they would exceed the byte limit
// below: records of 100 bytes come 512 at a time, records of 4000 bytes 262 at a time (1048576 /
// 4000).
constexpr size_t kRecordsPerRead = 512;
// Also bounds the sample textKind() looks at.
constexpr size_t kMostRecordBytesPerRead = 1 << 20;
// A memo longer than this is refused: no writer makes one, and a damaged
// memo file must not make the copy hold gigabytes.
constexpr uint64_t kLongestMemo = 16u << 20;

// The two memo layouts differ in where the block size stands, in byte order and in how a memo
// ends. None holds until openMemo has found a file.
enum class MemoKind { None, Dbt, Fpt };

// The most significant byte comes first, so 00 00 01 00 gives 256. Each byte is widened to
// unsigned before the shift, because shifting a promoted int by 24 could run into its sign bit.
uint32_t readBig32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The iconv name of the code page a language driver byte names; empty when
// the byte names none.
std::string codePageOfDriver(unsigned char driver) {
    switch (driver) {
        case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
        case 0x19: case 0x1B:
            return "CP437";
        case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
        case 0x1D: case 0x25: case 0x37:
            return "CP850";
        case 0x03: case 0x57: case 0x58: case 0x59:
            return "CP1252";
        case 0x04:
            return "MACINTOSH";
        case 0x08: case 0x17: case 0x66:
            return "CP865";
        case 0x13: case 0x7B:
            return "CP932";
        case 0x1C: case 0x6C:
            return "CP863";
        case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87:
            return "CP852";
        case 0x24:
            return "CP860";
        case 0x26: case 0x65:
            return "CP866";
        case 0x4D: case 0x7A:
            return "CP936";
        case 0x4E: case 0x79:
            return "CP949";
        case 0x4F: case 0x78:
            return "CP950";
        case 0x50: case 0x7C:
            return "CP874";
        case 0x67:
            return "CP861";
        case 0x6A: case 0x86:
            return "CP737";
        case 0x6B: case 0x88:
            return "CP857";
        case 0x7D:
            return "CP1255";
        case 0x7E:
            return "CP1256";
        case 0x96:
            return "MAC-CYRILLIC";
        case 0x97:
            return "MAC-CENTRALEUROPE";
        case 0xC8:
            return "CP1250";
        case 0xC9:
            return "CP1251";
        case 0xCA:
            return "CP1254";
        case 0xCB:
            return "CP1253";
        case 0xCC:
            return "CP1257";
        default:
            // The empty name makes chooseCodePage judge by the text instead of failing.
            return "";
    }
}

// The cast matters: toupper is undefined for negative values, which a plain char above 7Fh can be.
std::string upperName(std::string name) {
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The name with its extension replaced, the case of the old one kept.
std::string withExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot counts only after the last slash, so a dot in a folder name is not taken for an
    // extension: "a.b/people" becomes "a.b/people.DBT", not "a.DBT".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasDot ? path.substr(0, dot) : path;
    // The first letter after the dot decides the case of the whole new extension: "people.dbf"
    // gives "people.dbt", "people.Dbf" gives "people.DBT". A name without an extension gets upper
    // case.
    const bool lower = hasDot && dot + 1 < path.size() &&
                       std::islower(static_cast<unsigned char>(path[dot + 1]));
    std::string result = base + ".";
    for (char c : extension) result += lower ? char(std::tolower(c)) : c;
    return result;
}

}  // namespace

// The length test comes first because size() - 4 would wrap round for a shorter name. The
// comparison ignores case, and ".dbf" alone passes.
bool isTableFileName(const std::string& path) {
    return path.size() >= 4 && upperName(path.substr(path.size() - 4)) == ".DBF";
}

// Everything known about one open table. The open steps fill it in order; afterwards only the
// reading position, the buffer and the count of deleted records change.
struct ForeignTable::State {
    // One field as the foreign table stores it. `offset` counts from the start of the record,
    // whose byte 0 is the deletion mark, so the first field stands at 1. Fields that are left out
    // stay in the list with target -1.
    struct Source {
        std::string name;
        char type = 'C';
        size_t offset = 0;
        size_t width = 0;
        int decimals = 0;
        int nullBit = -1;    // Visual FoxPro: the field's bit in _NullFlags
        int lengthBit = -1;  // Visual FoxPro V: set when the length is in the last byte
        int target = -1;     // its place in fields, -1 when left out
    };

    std::unique_ptr<RandomAccessFile> table;
    // Stays null when the table has no memo field of its own; readMemo relies on openMemo having
    // set it.
    std::unique_ptr<RandomAccessFile> memo;
    std::string kind;
    unsigned char version = 0;
    bool visualFoxPro = false;
    // The smaller of the stated count and the whole records that fit in the file; next() and
    // textKind() stop here, not at statedRecords.
    uint64_t records = 0;        // that the file holds
    uint64_t statedRecords = 0;  // that the header says
    uint64_t headerLength = 0;
    uint64_t recordLength = 0;
    std::vector<Source> sources;
    // Where _NullFlags starts within a record; -1 when the table has none, and then nullBitSet
    // answers false for every field.
    long nullFlagsOffset = -1;
    size_t nullFlagsWidth = 0;
    std::vector<FieldSpec> fields;
    std::vector<std::string> notes;

    MemoKind memoKind = MemoKind::None;
    uint64_t memoBlockSize = dbt::kBlockSize;

    bool cp437 = true;
    bool utf8 = false;
    std::string codePage = "CP437";
    // iconv_t(-1) is what iconv_open returns on failure and serves here as "no converter" too. It
    // stays so for code page 437 and UTF-8, which toUtf8 handles without iconv.
    iconv_t converter = iconv_t(-1);

    uint64_t nextRecord = 0;  // from 0
    // Holds whole records only. Record `index` starts at (index - bufferFirst) * recordLength.
    std::string buffer;       // records from bufferFirst on
    uint64_t bufferFirst = 0;
    uint64_t deleted = 0;

    uint64_t fileSize = 0;  // of the table file

    ~State() {
        if (converter != iconv_t(-1)) iconv_close(converter);
    }

    bool openTable(FileSystem& files, const std::string& name, std::string& error);
    bool readHeader(unsigned char (&header)[dbf::kHeaderSize], std::string& error);
    bool takeVersion(const unsigned char* header, MemoKind& memoKind, std::string& error);
    bool takeLengths(const unsigned char* header, std::string& error);
    bool readFields(bool& needsMemo, std::string& error);
    FieldSpec dBaseIIIForm(const Source& source, std::string& note, bool& memo) const;
    void countRecords();
    bool chooseCodePage(const std::string& asked, unsigned char driver, std::string& error);
    bool openMemo(FileSystem& files, const std::string& name, MemoKind kind, std::string& error);

    // Table text as UTF-8. False with `problem` for a byte the code page
    // lacks.
    bool toUtf8(std::string_view bytes, std::string& out, std::string& problem) {
        // Pure ASCII is copied without conversion, whatever the code page. The converters are
        // reached only when some byte is 80h or above.
        size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
        if (ascii == bytes.size()) {
            out.assign(bytes);
            return true;
        }
        if (cp437) {
            out = cp437ToUtf8(bytes);
            return true;
        }
        if (utf8) {  // encodeValue checks it
            out.assign(bytes);
            return true;
        }
        out.clear();
        // Puts the converter back in its initial state. One converter serves all values, and a
        // conversion that failed halfway may have left it in another state.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char block[1024];
        while (inLeft > 0) {
            char* to = block;
            size_t toLeft = sizeof block;
            const size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
            out.append(block, size_t(to - block));
            // E2BIG only means that `block` is full: its bytes are already appended, and the loop
            // goes on with the input that is left. Other errors, including a multibyte character
            // cut off at the end of the value, stop with `in` at the byte that could not be
            // converted.
            if (done == size_t(-1) && errno != E2BIG) {
                problem = "the byte " + hexByte(static_cast<unsigned char>(*in)) +
                          " is not a character of code page " + codePage;
                return false;
            }
        }
        char* to = block;
        size_t toLeft = sizeof block;
        // A call without input writes out what the converter still holds back, such as a sequence
        // that returns to the initial shift state.
        iconv(converter, nullptr, nullptr, &to, &toLeft);
        out.append(block, size_t(to - block));
        return true;
    }

    // Fetches the text that starts at a block number, still in the table's code page; value()
    // converts it. Three layouts are told apart: FPT with a big-endian length, DBT with the dBASE
    // IV mark and a length, and DBT without a length, read up to its end mark. False with
    // `problem` when the block or the length does not fit the file.
    bool readMemo(uint64_t block, std::string& text, std::string& problem) {
        text.clear();
        const uint64_t size = memo->size();
        const uint64_t at = block * memoBlockSize;
        const std::string where = "the memo at block " + std::to_string(block);
        // Block 0 holds the file's header, so it is no memo. Both bounds are needed: in a file of
        // 1024 bytes with blocks of 512, block 2 passes the division (1024 / 512 = 2), but it
        // starts at byte 1024, where nothing is left.
        if (block == 0 || block > size / memoBlockSize || at >= size) {
            problem = where + " lies past the end of the memo file";
            return false;
        }
        unsigned char head[8] = {};
        const size_t got = memo->readAt(at, head, sizeof head);
        uint64_t start = at, length = 0;
        bool counted = false;
        if (memoKind == MemoKind::Fpt) {
            if (got < 8) {
                problem = where + " is cut short";
                return false;
            }
            // The text follows an 8-byte head whose second half is its length. Here the length
            // counts the text alone, unlike the dBASE IV form below.
            start = at + 8;
            length = readBig32(head + 4);
            counted = true;
        } else if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 &&
                   head[3] == 0x00) {
            // dBASE IV: the length counts these 8 bytes.
            start = at + 8;
            length = read32(head + 4);
            // A stored length of 28 means 20 bytes of text. A value below 8 cannot even cover the
            // head and gives an empty memo rather than wrapping round to a huge length.
            length = length >= 8 ? length - 8 : 0;
            counted = true;
        }
        if (counted) {
            // The length comes from the file, so it is checked before the resize below allocates
            // that much memory.
            if (length > kLongestMemo || start + length > size) {
                problem = where + " runs past the end of the memo file";
                return false;
            }
            text.resize(length);
            if (length && memo->readAt(start, text.data(), length) != length) {
                problem = where + " cannot be read";
                return false;
            }
            // dBASE IV ends its memos with 1Ah as well, inside the length.
            if (memoKind == MemoKind::Dbt) {
                // Cuts at the first 1Ah. FPT memos are left whole, since their length alone bounds
                // them.
                const size_t end = text.find(dbt::kMemoEnd);
                if (end != std::string::npos) text.resize(end);
            }
            return true;
        }
        // dBASE III: the memo ends at 1Ah (1Ah 1Ah as dBASE III writes it).
        char chunk[4096];
        for (uint64_t offset = at; offset < size;) {
            // The first 1Ah ends the text, so the search goes chunk by chunk. A memo can span many
            // blocks, and block borders play no part here.
            const size_t n = memo->readAt(offset, chunk, sizeof chunk);
            if (n == 0) break;
            const void* end = std::memchr(chunk, dbt::kMemoEnd, n);
            if (end) {
                text.append(chunk, size_t(static_cast<const char*>(end) - chunk));
                return true;
            }
            text.append(chunk, n);
            offset += n;
            // Tested after each chunk without an end mark, so the text grows past the limit by at
            // most one chunk of 4096 bytes.
            if (text.size() > kLongestMemo) {
                problem = where + " has no end";
                return false;
            }
        }
        return true;  // the last memo of a file that lacks its end mark
    }

    enum class TextKind { Ascii, Utf8, Other };
    // What the character fields of the first records hold beyond ASCII:
    // nothing, only well-formed UTF-8, or other bytes.
    TextKind textKind() const {
        // Reads the first records, up to 1 MiB of them, straight from the file without touching
        // the buffer of next(). It needs `records` and `sources`, so countRecords and readFields
        // must have run.
        std::string bytes(std::min<uint64_t>(records * recordLength, kMostRecordBytesPerRead),
                          '\0');
        // Rounds down to whole records: if 1000 bytes were read and a record has 300, 900 are
        // kept. Otherwise the field views below could reach past the end.
        bytes.resize(table->readAt(headerLength, bytes.data(), bytes.size()) / recordLength *
                     recordLength);
        bool wide = false;
        for (size_t at = 0; at < bytes.size(); at += recordLength) {
            for (const Source& source : sources) {
                if (source.type != 'C' && source.type != 'V') continue;
                const std::string_view text(bytes.data() + at + source.offset, source.width);
                for (size_t i = 0; i < text.size(); ++i) {
                    const auto lead = static_cast<unsigned char>(text[i]);
                    if (lead < 0x80) continue;
                    wide = true;
                    const std::optional<Utf8Character> character = decodeUtf8(text.substr(i));
                    // One malformed sequence settles it as other bytes. Text that is in a DOS code
                    // page seldom forms valid UTF-8 by chance.
                    if (!character) return TextKind::Other;
                    // The loop's own ++i adds the last step: for a character of 3 bytes, i moves 2
                    // here and 1 there.
                    i += character->length - 1;
                }
            }
        }
        return wide ? TextKind::Utf8 : TextKind::Ascii;
    }

    bool nullBitSet(const char* record, int bit) const {
        // Bits are numbered from the lowest bit of the first byte, so bit 10 is bit 2 of byte 1. A
        // field without such a bit has -1 and reads as not set.
        if (bit < 0 || nullFlagsOffset < 0 || size_t(bit / 8) >= nullFlagsWidth) return false;
        return (static_cast<unsigned char>(record[nullFlagsOffset + bit / 8]) >> (bit % 8)) & 1;
    }

    bool value(const Source& source, const char* record, std::string& out, std::string& problem);
};

namespace {

int64_t readSigned64(const char* p) {
    uint64_t value = 0;
    // Little-endian: the loop starts at p[7], the most significant byte. Building the value
    // unsigned avoids shifting a negative number.
    for (int k = 7; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(p[k]);
    return static_cast<int64_t>(value);
}

// Strips padding, be it blanks or NUL bytes, from the end only; leading blanks belong to the text.
// NUL bytes left inside become blanks, so that no value carries one on.
std::string trimmedRight(std::string_view bytes) {
    size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
    std::string text(bytes.substr(0, end));
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// The decimals of the numeric field a double (B) field becomes: its own
// display decimals, 6 when it names none.
int bDecimals(int decimals) { return decimals > 0 ? std::min(decimals, 15) : 6; }

// 17 significant digits are enough to identify any double, so the messages show exactly the number
// that did not fit.
std::string shortest(double number) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

}  // namespace

// Turns one field of a record into text of the kind DatabaseSpec::rows takes; an empty string
// stands for a blank field. The cases for I, Y, B and T read 4 or 8 bytes without looking at the
// width: dBaseIIIForm has checked it, and next() skips fields it gave no form. False with
// `problem` for a value that cannot be carried over.
bool ForeignTable::State::value(const Source& source, const char* record, std::string& out,
                                std::string& problem) {
    out.clear();
    const char* bytes = record + source.offset;
    const std::string_view raw(bytes, source.width);
    // A null has no counterpart in dBASE III and becomes a blank field. The test stands before the
    // switch because the bytes of a null field are not to be interpreted.
    if (nullBitSet(record, source.nullBit)) return true;
    switch (source.type) {
        case 'C':
            return toUtf8(trimmedRight(raw), out, problem);
        case 'V': {
            size_t length = source.width;
            if (nullBitSet(record, source.lengthBit)) {
                // When the bit is set, the last byte holds the length: in a field 10 wide with 4
                // in its last byte, the first 4 bytes are the text. The minimum keeps a damaged
                // length from reaching the length byte or beyond the field.
                length = std::min<size_t>(static_cast<unsigned char>(bytes[source.width - 1]),
                                          source.width - 1);
            }
            return toUtf8(trimmedRight(raw.substr(0, length)), out, problem);
        }
        case 'N':
        case 'F':
            // The digits pass on as text, so no detour through a double can round them.
            out = trimBlanks(trimmedRight(raw));
            return true;
        case 'D': {
            const std::string text = trimBlanks(trimmedRight(raw));
            // A date of zeros only, such as "00000000", counts as blank, as does one of blanks.
            if (text.find_first_not_of('0') != std::string::npos) out = text;
            return true;
        }
        case 'L': {
            const char c = bytes[0];
            if (c != ' ' && c != '\0') out.assign(1, c);
            return true;
        }
        case 'I': {
            out = std::to_string(static_cast<int32_t>(read32(bytes)));
            return true;
        }
        case 'Y': {
            const int64_t units = readSigned64(bytes);
            // The value counts ten-thousandths: 12345 becomes "1.2345". The sign is printed apart,
            // because -5 / 10000 is 0 and would lose it; this way it gives "-0.0005". Negating in
            // unsigned arithmetic also covers the lowest 64-bit value, which has no positive
            // counterpart.
            const uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
            char text[40];
            std::snprintf(text, sizeof text, "%s%llu.%04u", units < 0 ? "-" : "",
                          static_cast<unsigned long long>(magnitude / 10000),
                          static_cast<unsigned>(magnitude % 10000));
            out = text;
            return true;
        }
        case 'B': {
            double number;
            std::memcpy(&number, bytes, 8);
            char text[400];
            // The largest double has 309 digits before the point, so with a sign, the point and 15
            // decimals it still fits in 400 characters.
            std::snprintf(text, sizeof text, "%.*f", bDecimals(source.decimals), number);
            if (!std::isfinite(number)) {
                problem = "no number (" + shortest(number) + ")";
                return false;
            }
            // The text must read back as the same double, so nothing is rounded silently. With 6
            // decimals 0.1 passes as "0.100000", while one third gives "0.333333", which is
            // another number, and is reported.
            if (std::strtod(text, nullptr) != number) {
                problem = "the number " + shortest(number) + " needs more than " +
                          std::to_string(bDecimals(source.decimals)) + " decimals";
                return false;
            }
            out = text;
            return true;
        }
        case 'T': {
            const uint32_t day = read32(bytes);
            const uint32_t milliseconds = read32(bytes + 4);
            // Both halves zero mark an empty field, not a date.
            if (day == 0 && milliseconds == 0) return true;
            int year = 0, month = 0, dayOfMonth = 0;
            // Days outside this range leave year, month and day at 0 for isValidDate to judge;
            // calendarDate never sees them.
            if (day >= 1721426 && day <= 5373484) calendarDate(day, year, month, dayOfMonth);
            if (!isValidDate(year, month, dayOfMonth) || milliseconds >= 86400000u) {
                problem = "not a real date and time";
                return false;
            }
            // Fractions of a second are dropped: 3723999 milliseconds give 3723 seconds, printed
            // as 01:02:03.
            const uint32_t seconds = milliseconds / 1000;
            char text[40];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u", year, month,
                          dayOfMonth, seconds / 3600, seconds / 60 % 60, seconds % 60);
            out = text;
            return true;
        }
        case 'M': {
            uint64_t block = 0;
            // A width of 4 holds the block number in binary; other widths hold it as decimal
            // digits padded with blanks, where an all-blank field leaves 0, meaning no memo.
            if (source.width == 4) {
                block = read32(bytes);
            } else {
                const std::string digits = trimBlanks(trimmedRight(raw));
                for (char c : digits) {
                    if (c < '0' || c > '9') {
                        problem = "\"" + digits + "\" is not a memo block number";
                        return false;
                    }
                    block = block * 10 + uint64_t(c - '0');
                    // Stops before long digit strings can overflow. The number is then at most
                    // about ten times 2^40, so multiplying it by a block size of up to 65535 in
                    // readMemo still fits 64 bits, and the block is refused there as past the end.
                    if (block > (uint64_t(1) << 40)) break;
                }
            }
            if (block == 0) return true;
            std::string text;
            if (!readMemo(block, text, problem)) return false;
            return toUtf8(text, out, problem);
        }
    }
    return true;
}

ForeignTable::ForeignTable() = default;
ForeignTable::~ForeignTable() = default;

// The steps of ForeignTable::open, each on the state it fills. Each gives
// false with `error` saying why the table cannot be read.

bool ForeignTable::State::openTable(FileSystem& files, const std::string& name,
                                    std::string& error) {
    const int status = files.openForReading(name, table);
    if (status != 0 || !table) {
        error = status == 2   ? "the table is not there"
                : status == 3 ? "the table is not there: a directory on its path is missing"
                : status == 5 ? "the table cannot be read: permission denied, or not a regular file"
                              : "the table cannot be read";
        return false;
    }
    return true;
}

// The fixed header; the file's size is kept for the checks that follow.
bool ForeignTable::State::readHeader(unsigned char (&header)[dbf::kHeaderSize],
                                     std::string& error) {
    fileSize = table->size();
    if (fileSize < dbf::kSmallestHeaderLength ||
        table->readAt(0, header, sizeof header) != sizeof header) {
        error = "too short for a table";
        return false;
    }
    return true;
}

// The version byte names the writer, and the kind of memo file it keeps.
bool ForeignTable::State::takeVersion(const unsigned char* header, MemoKind& memoKind,
                                      std::string& error) {
    // `version` is kept because openMemo needs it again to find the block size. The parameter
    // `memoKind` hides the member of that name: it is only the expected kind, and openMemo sets
    // the member once it knows which file exists.
    version = header[dbf::kVersion];
    memoKind = MemoKind::Dbt;
    switch (version) {
        case 0x02:
            kind = "FoxBASE";
            break;
        case 0x03:
            kind = "dBASE III, or a table without memo of dBASE IV, FoxPro or Clipper";
            break;
        case 0x83:
            kind = "dBASE III with memo (or Clipper)";
            break;
        case 0x7B:
        case 0x8B:
        case 0xCB:
        case 0x43:
        case 0x63:
            kind = "dBASE IV";
            break;
        case 0xF5:
        case 0xFB:
            kind = "FoxPro";
            memoKind = MemoKind::Fpt;
            break;
        case 0x30:
        case 0x31:
        case 0x32:
            kind = "Visual FoxPro";
            visualFoxPro = true;
            memoKind = MemoKind::Fpt;
            break;
        case 0x04:
        case 0x8C:
            error = "a dBASE 7 table, which this program does not read: save it as a dBASE IV "
                    "or dBASE III table first";
            return false;
        default:
            error = "not a dBASE table (its first byte is " + hexByte(version) + ")";
            return false;
    }
    return true;
}

// Takes the record count and the two lengths, and checks the lengths against the limits later
// steps depend on. A header no longer than the file keeps the subtraction in countRecords from
// wrapping, and a record length of at least 2 (deletion mark and one byte of data) rules out
// division by zero.
bool ForeignTable::State::takeLengths(const unsigned char* header, std::string& error) {
    statedRecords = read32(header + dbf::kRecordCount);
    headerLength = read16(header + dbf::kHeaderLength);
    recordLength = read16(header + dbf::kRecordLength);
    if (headerLength < dbf::kSmallestHeaderLength) {
        error = "damaged: the header length " + std::to_string(headerLength) +
                " is too small for a table";
        return false;
    }
    if (headerLength > fileSize) {
        error = "damaged: the header (" + std::to_string(headerLength) +
                " bytes) is longer than the file (" + std::to_string(fileSize) + " bytes)";
        return false;
    }
    if (recordLength < 2) {
        error = "damaged: the record length is " + std::to_string(recordLength);
        return false;
    }

    return true;
}

// The dBASE III form of a field of another writer, with a note for the
// report when it changes (a width of 0: none, the field is left out).
// `memo`: the field is a memo field of the table's own.
FieldSpec ForeignTable::State::dBaseIIIForm(const Source& source, std::string& note,
                                            bool& memo) const {
    FieldSpec field;
    field.name = source.name;
    switch (source.type) {
        case 'C':
            // A longer field becomes a memo field in the new table, but `memo` stays false: its
            // text stands in the record itself, so no memo file has to be opened for it.
            if (source.width <= 254) {
                field = {source.name, 'C', int(source.width), 0};
            } else {
                field = {source.name, 'M', 10, 0};
                note = "a character field of " + std::to_string(source.width) +
                       " characters, longer than dBASE III's 254: it becomes a memo field";
            }
            break;
        case 'V':
            field = {source.name, 'C', int(source.width), 0};
            note = "a variable-length character field (V): it becomes a character field";
            break;
        case 'N':
        case 'F': {
            int width = int(std::min<size_t>(source.width, 19));
            int decimals = source.decimals;
            // A digit and the point must fit before the decimals. Numeric 5.4 leaves no room for
            // both, so it widens to 6.4. At the limit of 19 the decimals give way instead: 20.18
            // becomes 19.18 and then 19.17.
            if (decimals > 0 && decimals > width - 2) width = std::min(19, decimals + 2);
            if (decimals > width - 2) decimals = std::max(0, width - 2);
            field = {source.name, 'N', width, decimals};
            if (source.type == 'F') {
                note = "a floating point field (F): it becomes a numeric field";
            } else if (width != int(source.width) || decimals != source.decimals) {
                note = "numeric " + std::to_string(source.width) + "." +
                       std::to_string(source.decimals) + " becomes " + std::to_string(width) +
                       "." + std::to_string(decimals) + ", the nearest dBASE III has";
            }
            break;
        }
        case 'D':
            field = {source.name, 'D', 8, 0};
            break;
        case 'L':
            field = {source.name, 'L', 1, 0};
            break;
        case 'M':
            field = {source.name, 'M', 10, 0};
            memo = true;
            break;
        case 'I':
            // An unexpected width leaves `field` at its default width of 0, which readFields takes
            // as "no form". This test is what lets value() read 4 bytes blindly; the cases Y, B
            // and T do the same for 8.
            if (source.width == 4) {
                field = {source.name, 'N', 11, 0};
                note = "an integer field (I): it becomes numeric 11";
            }
            break;
        case 'Y':
            if (source.width == 8) {
                field = {source.name, 'N', 19, 4};
                note = "a currency field (Y): it becomes numeric 19.4";
            }
            break;
        case 'B':
            // Only in Visual FoxPro is B taken as a double; in tables of other writers the field
            // is left out.
            if (visualFoxPro && source.width == 8) {
                field = {source.name, 'N', 19, bDecimals(source.decimals)};
                note = "a double field (B): it becomes numeric 19." +
                       std::to_string(field.decimals);
            }
            break;
        case 'T':
            if (source.width == 8) {
                field = {source.name, 'C', 19, 0};
                note = "a date and time field (T): it becomes character 19, "
                       "YYYY-MM-DD hh:mm:ss";
            }
            break;
        default:
            break;
    }
    return field;
}

// The field descriptors: where each field's bytes stand, and its dBASE III
// form (or none). `needsMemo`: a memo field was found.
bool ForeignTable::State::readFields(bool& needsMemo, std::string& error) {
    std::string descriptors(headerLength - dbf::kHeaderSize, '\0');
    if (table->readAt(dbf::kHeaderSize, descriptors.data(), descriptors.size()) !=
        descriptors.size()) {
        error = "the header cannot be read";
        return false;
    }
    // Byte 0 of a record is the deletion mark, so fields start at 1. The descriptors are not asked
    // for offsets: each field begins where the one before it ends, which is why even fields that
    // are left out must advance this count.
    size_t offset = 1;
    int flagBits = 0;
    needsMemo = false;
    for (size_t at = 0; at + dbf::kDescriptorSize <= descriptors.size() &&
                        descriptors[at] != dbf::kDescriptorsEnd;
         at += dbf::kDescriptorSize) {
        const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
        State::Source source;
        size_t nameLength = 0;
        while (nameLength < 10 && d[nameLength] != 0) ++nameLength;
        source.name = std::string(reinterpret_cast<const char*>(d), nameLength);
        source.type = char(std::toupper(d[dbf::kFieldType]));
        source.width = d[dbf::kFieldLength];
        source.decimals = d[dbf::kFieldDecimals];
        const unsigned char flags = visualFoxPro ? d[18] : 0;
        if (source.type == 'C' && !visualFoxPro) {
            // Clipper keeps the high byte of a long character field's
            // width in the decimal count.
            source.width += size_t(source.decimals) << 8;
            source.decimals = 0;
        }
        source.offset = offset;
        offset += source.width;
        if (source.width == 0) {
            error = "damaged: field " + source.name + " has width 0";
            return false;
        }
        // `offset` now points just past the field. Since no field can end beyond the record,
        // value() needs no bounds checks of its own when it reads from a whole record.
        if (offset > recordLength) {
            error = "damaged: the fields need more than the record length of " +
                    std::to_string(recordLength) + " bytes";
            return false;
        }
        // This field is bookkeeping: its place is remembered, but it enters neither `sources` nor
        // `notes`. Its offset has been counted already, so fields after it stay in step.
        if (visualFoxPro && (source.type == '0' || upperName(source.name) == "_NULLFLAGS")) {
            nullFlagsOffset = long(source.offset);
            nullFlagsWidth = source.width;
            continue;
        }
        // Visual FoxPro gives each variable-length field a bit in _NullFlags
        // (set: the length is in the field's last byte), then each nullable
        // field one (set: the value is null).
        if (visualFoxPro && (source.type == 'V' || source.type == 'Q')) {
            source.lengthBit = flagBits++;
        }
        // The order of the two increments is the order of the bits: if the first field is of type
        // V and nullable, it takes bits 0 and 1, and the next nullable field bit 2. Bits are
        // handed out before it is known whether the field has a form, since a field that is left
        // out uses up its bits too.
        if (flags & 0x02) source.nullBit = flagBits++;

        std::string note;
        bool memo = false;
        const FieldSpec field = dBaseIIIForm(source, note, memo);
        needsMemo = needsMemo || memo;
        if (field.width == 0) {
            notes.push_back("field " + source.name + " (type " + std::string(1, source.type) +
                              ") has no dBASE III form and is left out");
        } else {
            if (!note.empty()) notes.push_back("field " + source.name + ": " + note);
            // The index in `fields` and in the row that next() fills. It can be lower than the
            // field's place in the foreign table when earlier fields were left out.
            source.target = int(fields.size());
            fields.push_back(field);
        }
        sources.push_back(source);
    }
    if (sources.empty()) {
        error = "damaged: the header describes no field";
        return false;
    }
    if (fields.empty()) {
        error = "no field of the table has a dBASE III form";
        return false;
    }
    // Checked only after the loop, because _NullFlags can follow the fields that use its bits.
    if (visualFoxPro && flagBits > 0 && size_t(flagBits) > nullFlagsWidth * 8) {
        error = "damaged: the fields need " + std::to_string(flagBits) +
                " bits of _NullFlags, the table has " + std::to_string(nullFlagsWidth * 8);
        return false;
    }
    return true;
}

// The records the file holds: those the header states, or as many as the
// bytes after the header hold when it is cut short.
void ForeignTable::State::countRecords() {
    // The division drops a partial record at the end: with 2020 bytes after the header and records
    // of 50 bytes, 40 are counted. Bytes beyond the stated count are ignored.
    const uint64_t room = (fileSize - headerLength) / recordLength;
    records = std::min(statedRecords, room);
    if (records < statedRecords) {
        notes.push_back("the header states " + std::to_string(statedRecords) +
                          " records, the file holds " + std::to_string(records) +
                          ": the rest is cut off");
    }

}

// The code page of the text: the one asked for, the language driver's, or
// (neither named) what the text shows.
bool ForeignTable::State::chooseCodePage(const std::string& asked, unsigned char driver,
                                         std::string& error) {
    codePage = asked.empty() ? codePageOfDriver(driver) : upperName(asked);
    if (codePage.empty()) {
        // No code page named: dBASE III and Clipper wrote the DOS one, and
        // LibreOffice writes UTF-8 by default, which its text shows.
        using TextKind = State::TextKind;
        const TextKind text = textKind();
        codePage = text == TextKind::Utf8 ? "UTF-8" : "CP437";
        if (driver != 0) {
            notes.push_back("the language driver byte " + hexByte(driver) +
                              " names no code page known here: the text is read as code page "
                              "437 (--encoding chooses another)");
        } else if (text == TextKind::Utf8) {
            notes.push_back("the table names no code page, and its text is UTF-8");
        } else if (text == TextKind::Other) {
            notes.push_back("the table names no code page: its text is read as code page 437 "
                              "(--encoding chooses another)");
        }
    }
    cp437 = codePage == "CP437" || codePage == "IBM437" || codePage == "437";
    utf8 = codePage == "UTF-8" || codePage == "UTF8";
    if (!cp437 && !utf8) {
        converter = iconv_open("UTF-8", codePage.c_str());
        if (converter == iconv_t(-1)) {
            error = "the code page " + codePage +
                    " is not one the C library converts (--encoding chooses another)";
            return false;
        }
        notes.push_back("the text is in code page " + codePage);
    }
    return true;
}

// The memo file beside the table: the writer's kind first, else the other.
bool ForeignTable::State::openMemo(FileSystem& files, const std::string& name, MemoKind kind,
                                   std::string& error) {
    const std::string first = kind == MemoKind::Fpt ? "FPT" : "DBT";
    const std::string second = kind == MemoKind::Fpt ? "DBT" : "FPT";
    std::string memoName = withExtension(name, first);
    if (files.openForReading(memoName, memo) != 0 || !memo) {
        const std::string other = withExtension(name, second);
        if (files.openForReading(other, memo) == 0 && memo) {
            // The file that was found decides the layout from here on, not the version byte. If
            // neither opens, the message names the file that was expected first.
            kind = kind == MemoKind::Fpt ? MemoKind::Dbt : MemoKind::Fpt;
            memoName = other;
        } else {
            error = "its memo file " + memoName + " cannot be read";
            return false;
        }
    }
    unsigned char memoHeader[32] = {};
    // 8 bytes are enough for the FPT block size. Bytes a short file lacks stay zero, so a DBT
    // without bytes 20 and 21 falls back to the default block size below.
    if (memo->readAt(0, memoHeader, sizeof memoHeader) < 8) {
        error = "the memo file " + memoName + " is too short";
        return false;
    }
    memoKind = kind;
    if (kind == MemoKind::Fpt) {
        // Big-endian, like the lengths in an FPT file: bytes 00h 40h give blocks of 64. Zero is
        // refused because readMemo divides by the block size.
        memoBlockSize = uint32_t(memoHeader[6]) << 8 | memoHeader[7];
        if (memoBlockSize == 0) {
            error = "damaged: the memo file " + memoName + " gives a block size of 0";
            return false;
        }
    } else if (version == 0x8B || version == 0x7B || version == 0xCB) {
        const uint32_t blockSize = read16(memoHeader + 20);
        // A value below 32 is not taken as a block size; the default applies instead.
        memoBlockSize = blockSize >= 32 ? blockSize : dbt::kBlockSize;
    }
    return true;
}

// Starts from a fresh State, so opening again drops the earlier table, its memo file and its
// converter. After a failure the State remains, filled as far as the steps got, and `error` says
// what stopped them.
bool ForeignTable::open(FileSystem& files, const std::string& name, const std::string& codePage,
                        std::string& error) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    unsigned char header[dbf::kHeaderSize] = {};
    MemoKind memoKind = MemoKind::Dbt;
    bool needsMemo = false;
    // The order is binding: the lengths need the file size from readHeader, and the fields need
    // the version, which decides how flags and long widths are read, and both lengths.
    if (!s.openTable(files, name, error) || !s.readHeader(header, error) ||
        !s.takeVersion(header, memoKind, error) || !s.takeLengths(header, error) ||
        !s.readFields(needsMemo, error)) {
        return false;
    }
    // Must come before chooseCodePage, whose look at the text reads no more than `records`
    // records.
    s.countRecords();
    if (!s.chooseCodePage(codePage, header[29], error)) return false;
    // Only memo fields of the table's own need the file; a table whose long character fields
    // become memos opens without one.
    return !needsMemo || s.openMemo(files, name, memoKind, error);
}

const std::string& ForeignTable::kind() const { return state_->kind; }
const std::vector<FieldSpec>& ForeignTable::fields() const { return state_->fields; }
const std::vector<std::string>& ForeignTable::notes() const { return state_->notes; }
// The header's figure, deleted records included; next() can yield fewer rows than this.
uint64_t ForeignTable::recordCount() const { return state_->statedRecords; }
// Grows as next() passes deleted records, so it is complete only once next() has returned End.
uint64_t ForeignTable::deletedRecords() const { return state_->deleted; }

// Gives the next record that is not deleted, with its number counted from 1, deleted ones
// included. After Fault for a value, `values` is only partly filled, but the caller can go on: the
// following call takes the next record.
ForeignTable::Next ForeignTable::next(std::vector<std::string>& values, uint64_t& record,
                                      std::string& problem) {
    State& s = *state_;
    while (s.nextRecord < s.records) {
        // The position moves on before anything can fail, so a faulty record is not read again.
        const uint64_t index = s.nextRecord++;
        const uint64_t inBuffer = s.buffer.size() / s.recordLength;
        if (index < s.bufferFirst || index >= s.bufferFirst + inBuffer) {
            const uint64_t count =
                std::min<uint64_t>({s.records - index, kRecordsPerRead,
                                    std::max<uint64_t>(1, kMostRecordBytesPerRead / s.recordLength)});
            s.buffer.resize(count * s.recordLength);
            const size_t got =
                s.table->readAt(s.headerLength + index * s.recordLength, s.buffer.data(),
                                s.buffer.size());
            // After a short read only whole records are kept, and the next record outside the
            // buffer starts a new read from its own place.
            s.buffer.resize(got / s.recordLength * s.recordLength);
            s.bufferFirst = index;
            if (s.buffer.empty()) {
                problem = "record " + std::to_string(index + 1) + " cannot be read";
                // Nothing could be read here, so the rest is given up: the next call returns End
                // instead of repeating the fault for every remaining record.
                s.nextRecord = s.records;
                return Next::Fault;
            }
        }
        const char* bytes = s.buffer.data() + (index - s.bufferFirst) * s.recordLength;
        record = index + 1;
        if (bytes[0] == '*') {
            ++s.deleted;
            continue;
        }
        // The strings of the previous row are reused; value() clears each one before filling it.
        values.resize(s.fields.size());
        for (const State::Source& source : s.sources) {
            if (source.target < 0) continue;
            if (!s.value(source, bytes, values[size_t(source.target)], problem)) {
                // The column number counts the fields that were kept, so it matches fields(), not
                // the layout of the foreign table.
                problem = "column " + std::to_string(source.target + 1) + " (" + source.name +
                          "): " + problem;
                return Next::Fault;
            }
        }
        return Next::Row;
    }
    return Next::End;
}

}  // namespace tarnwell
