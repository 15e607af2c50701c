// The CSV file tarnwell-makedb reads, as a stream that can be read again
// from its start: a regular file is read where it is; a pipe, a FIFO or a
// device is first copied to a nameless temporary file, so that reading it
// twice (once to guess the fields, once to write them) needs no memory for
// its rows.
#pragma once

#include <istream>
#include <memory>
#include <string>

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
    // The stream, from the start of the file.
    std::istream& fromStart();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarnwell
