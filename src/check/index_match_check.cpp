// Every entry of an index against the record it leads to: an index that was
// not rebuilt after its table changed sends callers to the wrong records, or
// never to some.
//
// Two passes that each read their file in order, so that a table of millions
// of records takes seconds even when it is not in memory: the index walk
// keeps, for each record, its entry number and its key (a hash of the key
// text, or the number itself for a numeric index: 12 bytes a record); the
// table walk then compares each record's field with what its entry holds.
// Only when something differs is the index walked once more, for the keys of
// the first few mismatches the report shows.
#include "check/index_match_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/basic_text.h"
#include "dbase/dbase_status.h"
#include "dbase/index_keys.h"
#include "dbase/key_expression.h"

namespace tarnwell {

namespace {

// The mismatches the report shows one by one; the rest are counted.
constexpr size_t kShownMismatches = 5;

uint64_t hashOf(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double doubleOf(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Character keys as stored: padding NULs count as the blanks dBASE pads with.
std::string paddedKey(std::string_view text, size_t keyLength) {
    std::string key(text.substr(0, std::min(text.size(), keyLength)));
    key.resize(keyLength, ' ');
    std::replace(key.begin(), key.end(), '\0', ' ');
    return key;
}

// The Julian day a stored date YYYYMMDD stands for; 0 (an empty date) for
// anything else, as the index writer takes it.
double julianDayOf(std::string_view stored) {
    if (stored.size() < 8) return 0;
    int parts[3] = {0, 0, 0};
    const size_t widths[3] = {4, 2, 2};
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        for (size_t i = 0; i < widths[p]; ++i, ++at) {
            const char c = stored[at];
            if (c < '0' || c > '9') return 0;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (!isValidDate(parts[0], parts[1], parts[2])) return 0;
    return static_cast<double>(julianDay(parts[0], parts[1], parts[2]));
}

// What an entry's key text is kept as: the number of a numeric key, a hash
// of the key text otherwise.
uint64_t keptKey(IndexKeyKind kind, const std::string& keyText, size_t keyLength) {
    if (kind == IndexKeyKind::Numeric) return bitsOf(std::strtod(keyText.c_str(), nullptr));
    if (kind == IndexKeyKind::Date) return hashOf(keyText);
    return hashOf(paddedKey(keyText, keyLength));
}

// What the entry of a record with this field text should keep.
uint64_t expectedKey(IndexKeyKind kind, std::string_view field, size_t keyLength, bool upperCased) {
    if (kind == IndexKeyKind::Numeric) return bitsOf(numericValue(field));
    if (kind == IndexKeyKind::Date) return hashOf(dateKeyText(julianDayOf(field)));
    if (upperCased) return hashOf(paddedKey(upperCase(field), keyLength));
    return hashOf(paddedKey(field, keyLength));
}

bool keysAgree(IndexKeyKind kind, uint64_t kept, uint64_t expected) {
    if (kind != IndexKeyKind::Numeric) return kept == expected;
    // Writers may differ in the last bits of a converted number; an edited
    // record differs by far more.
    const double a = doubleOf(kept);
    const double b = doubleOf(expected);
    return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

std::string shown(std::string_view text) {
    return "\"" + trimBlanks(std::string(text)) + "\"";
}

// How to read an index's key against its table: which field it names, and
// whether its entries' keys can be worked out from that field.
struct IndexKey {
    IndexKeyKind kind = IndexKeyKind::Character;
    int field = 0;  // the field the key expression names; 0 for a computed key
    std::string fieldName;
    bool upperCased = false;  // UPPER(field): the keys are the field upper-cased
    // A computed key cannot be worked out here: only that every record has
    // one entry is checked then.
    bool comparable = false;
};

IndexKey indexKeyOf(DbaseLibrary& dbase, int handle, int tableHandle,
                    const std::vector<std::string>& fieldNames) {
    IndexKey key;
    std::string expression;
    dbase.IndexExpression(handle, expression);
    const KeyExpression named = readKeyExpression(expression);
    const auto at = std::find(fieldNames.begin(), fieldNames.end(), named.field);
    key.field = at == fieldNames.end() ? 0 : static_cast<int>(at - fieldNames.begin()) + 1;
    key.upperCased = named.upperCased;
    dbase.IndexKind(handle, key.kind);
    std::string letter;
    if (key.field != 0) dbase.FieldInfo(tableHandle, key.field, letter);
    key.comparable = key.field != 0 && ((key.kind == IndexKeyKind::Character &&
                                         (key.upperCased ? letter == "C" : letter != "M")) ||
                                        (key.kind == IndexKeyKind::Numeric && letter == "N") ||
                                        (key.kind == IndexKeyKind::Date && letter == "D"));
    key.fieldName = key.field != 0 ? fieldNames[static_cast<size_t>(key.field - 1)] : "";
    return key;
}

// The mismatches found, the first few of them with the text the report shows.
struct Mismatches {
    struct Shown {
        std::string text;
        uint32_t entry = 0;  // a key mismatch, whose key the last walk fetches
        std::string field;   // its record's field, as the report shows it
    };
    std::vector<Shown> details;
    uint64_t count = 0;

    void add(std::string text, uint32_t entryWithKey = 0, std::string fieldText = {}) {
        ++count;
        if (details.size() < kShownMismatches) {
            details.push_back({std::move(text), entryWithKey, std::move(fieldText)});
        }
    }
};

// What the index walk keeps: for each record its entry (0: none) and key.
struct IndexEntries {
    std::vector<uint32_t> entryOf;
    std::vector<uint64_t> keyOf;
    uint32_t count = 0;
};

// The index walk. Empty on success; else the sentence that begins the
// problem: the index is damaged, or holds far more entries than records.
std::string walkIndex(DbaseLibrary& dbase, int handle, const IndexKey& key, uint32_t records,
                      size_t keyLength, IndexEntries& entries, Mismatches& mismatches) {
    entries.entryOf.assign(static_cast<size_t>(records) + 1, 0);
    entries.keyOf.assign(key.comparable ? static_cast<size_t>(records) + 1 : 0, 0);
    // One entry per record; far more means a damaged index that loops.
    const uint64_t mostEntries = uint64_t{records} * 2 + 1000;
    std::string keyText;
    for (;;) {
        double recordNumber = 0;
        const int status = dbase.IndexMove(handle, keyText, +1, recordNumber);
        if (status == dbase_status::kNoMoreEntries) return {};
        if (status != dbase_status::kOk) {
            std::string found;
            dbase.IndexDamage(handle, found);
            return "is damaged after entry " + std::to_string(entries.count) + " (status " +
                   std::to_string(status) + (found.empty() ? "" : ": " + found) + ")";
        }
        if (entries.count >= mostEntries) {
            return "holds more than " + std::to_string(mostEntries) + " entries for a table of " +
                   countOf(records, "record", "records");
        }
        const uint32_t entry = ++entries.count;
        const double r = recordNumber;
        if (r < 1 || r > records) {
            mismatches.add("entry " + std::to_string(entry) + " (key " + shown(keyText) +
                           ") leads to record " + std::to_string(static_cast<long long>(r)) +
                           ", past the table's " + countOf(records, "record", "records"));
            continue;
        }
        const auto record = static_cast<size_t>(r);
        if (entries.entryOf[record] != 0) {
            mismatches.add("entries " + std::to_string(entries.entryOf[record]) + " and " +
                           std::to_string(entry) + " both lead to record " +
                           std::to_string(record));
            continue;
        }
        entries.entryOf[record] = entry;
        if (key.comparable) entries.keyOf[record] = keptKey(key.kind, keyText, keyLength);
    }
}

// The table walk: each record against its entry. A record is shown by the
// key's field, or by its first field when the key is computed.
void walkTable(DbaseLibrary& dbase, int tableHandle, const IndexKey& key, int fieldCount,
               const std::vector<std::string>& fieldNames, int topic, size_t keyLength,
               const IndexEntries& entries, Mismatches& mismatches) {
    const int shownField = key.field != 0 ? key.field : (fieldCount > 0 ? 1 : 0);
    const std::string shownName =
        shownField != 0 ? fieldNames[static_cast<size_t>(shownField - 1)] : "";
    const auto records = static_cast<uint32_t>(entries.entryOf.size() - 1);
    for (uint32_t record = 1; record <= records; ++record) {
        std::string_view bytes;
        std::string_view text;
        const bool read =
            dbase.ViewRecord(tableHandle, record, bytes) == dbase_status::kOk && shownField != 0 &&
            dbase.ViewField(tableHandle, shownField, bytes, text) == dbase_status::kOk;
        const uint32_t entry = entries.entryOf[record];
        if (entry == 0) {
            mismatches.add("record " + std::to_string(record) +
                           (read ? " (" + shownName + " " + shown(text) + ")" : "") +
                           " has no entry: no search of topic " + std::to_string(topic) +
                           " finds it");
            continue;
        }
        if (!key.comparable || !read) continue;
        if (!keysAgree(key.kind, entries.keyOf[record],
                       expectedKey(key.kind, text, keyLength, key.upperCased))) {
            mismatches.add("record " + std::to_string(record) + " holds " + key.fieldName + " " +
                               shown(text) + ", which its entry " + std::to_string(entry) +
                               " does not",
                           entry, shown(text));
        }
    }
}

// The keys of the key mismatches shown, from one more walk.
void fetchShownKeys(DbaseLibrary& dbase, int handle, const IndexKey& key, Mismatches& mismatches) {
    uint32_t lastWanted = 0;
    for (const Mismatches::Shown& d : mismatches.details)
        lastWanted = std::max(lastWanted, d.entry);
    std::string moved;  // empty: the seek finds the first entry
    double recordNumber = 0;
    int status = lastWanted != 0 ? dbase.IndexMove(handle, moved, 0, recordNumber) : 1;
    for (uint32_t entry = 1; status == dbase_status::kOk && entry <= lastWanted; ++entry) {
        if (entry > 1) status = dbase.IndexMove(handle, moved, +1, recordNumber);
        if (status != dbase_status::kOk) break;
        for (Mismatches::Shown& d : mismatches.details) {
            if (d.entry != entry) continue;
            d.text = "entry " + std::to_string(entry) + " (key " + shown(moved) +
                     ") leads to record " + std::to_string(static_cast<long long>(recordNumber)) +
                     ", whose " + key.fieldName + " is " + d.field;
        }
    }
}

}  // namespace

Findings checkIndexMatchesTable(DbaseLibrary& dbase, int tableHandle, const DatabaseRead& table,
                                const IndexUnderCheck& index) {
    Findings findings;
    const IndexKey key = indexKeyOf(dbase, index.handle, tableHandle, table.fieldNames);
    const uint32_t records = static_cast<uint32_t>(table.recordCount);
    const size_t length = static_cast<size_t>(std::max(index.keyLength, 0));
    const std::string rebuild =
        " Rebuild the index (REINDEX in dBASE, or make the database again with "
        "tarnwell-makedb).";

    IndexEntries entries;
    Mismatches mismatches;
    if (const std::string damage =
            walkIndex(dbase, index.handle, key, records, length, entries, mismatches);
        !damage.empty()) {
        const bool loops = damage.rfind("holds", 0) == 0;
        findings.problem(
            index.definitionName, index.line,
            "The index " + index.name + " " + damage +
                (loops ? ", so it is damaged or belongs to another table; the check stops "
                         "there."
                       : ": searches of topic " + std::to_string(index.topic) +
                             " that reach it fail.") +
                rebuild);
        return findings;
    }
    walkTable(dbase, tableHandle, key, table.fieldCount, table.fieldNames, index.topic, length,
              entries, mismatches);
    if (mismatches.count == 0) return findings;
    fetchShownKeys(dbase, index.handle, key, mismatches);

    findings.problem(index.definitionName, index.line,
                     "The index " + index.name + " does not match the table " +
                         table.shownTableName + ": " + std::to_string(mismatches.count) +
                         (mismatches.count == 1 ? " mismatch" : " mismatches") + " among its " +
                         countOf(entries.count, "entry", "entries") + " for " +
                         countOf(records, "record", "records") +
                         " (the index was not rebuilt when the table changed); searches of topic " +
                         std::to_string(index.topic) +
                         " lead callers to the wrong records or miss some." + rebuild);
    for (const Mismatches::Shown& d : mismatches.details) findings.note(index.name, d.text);
    if (mismatches.count > mismatches.details.size()) {
        findings.note(
            index.name,
            "and " + std::to_string(mismatches.count - mismatches.details.size()) + " more");
    }
    return findings;
}

}  // namespace tarnwell
