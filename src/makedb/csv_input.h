// The CSV file tarnwell-makedb reads, as a text of UTF-8 that can be read
// again from its start: a regular file is read where it is; a pipe, a FIFO
// or a device is first copied to a nameless temporary file, so that reading
// it twice (once to guess the fields, once to write them) needs no memory
// for its rows. A file in another encoding is converted as it is read,
// straight into the reader's blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "makedb/csv_database.h"
#include "makedb/text_encoding.h"

namespace tarnwell {

class CsvInput {
public:
    CsvInput();
    ~CsvInput();
    CsvInput(const CsvInput&) = delete;
    CsvInput& operator=(const CsvInput&) = delete;

    // Opens `path`; what is not a regular file is copied into a nameless
    // file in `spoolFolder` (or $TMPDIR, /tmp when it cannot have one there).
    // False with `error` ("cannot read PATH: ...", "PATH is a folder, not a
    // CSV file").
    bool open(const std::string& path, const std::string& spoolFolder, std::string& error);
    // The text, from the start of the file.
    TextSource& fromStart();

    // The file's first bytes, as they are (at most `count`).
    std::string firstBytes(size_t count);
    // One pass over the file's bytes, as they are.
    EncodingScan scanEncoding();
    // The line (from 1) of the byte at `offset`: one more than the line ends
    // before it (CR LF, CR or LF).
    uint64_t lineAt(uint64_t offset);

    // From now on the text is the file converted from `encoding` (an iconv
    // name) to UTF-8. False with `error` when iconv does not know it.
    bool convertFrom(const std::string& encoding, std::string& error);
    // What ended the last reading of the text early: "line L: the byte
    // 81h is not a character of CP1252", or empty when it read to the end.
    const std::string& fault() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarnwell
