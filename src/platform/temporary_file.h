// A file written under a temporary name beside its final path and renamed
// into place at the end, so that no half-written file is ever left under the
// final name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwell {

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();  // removes the temporary file unless commit() renamed it
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the temporary file beside `path`, with the mode a plain create
    // would give. False, with `error`, when it cannot be made.
    bool create(const std::string& path, std::string& error);
    // Appends bytes, or overwrites bytes at `offset` (the end stays where it
    // was); a failure is remembered for finish().
    void write(std::string_view bytes);
    void writeAt(long offset, std::string_view bytes);
    // Flushes and closes; false (with `error`) when any write failed.
    bool finish(std::string& error);
    // Renames the file to its final path; false (with `error`) on failure.
    bool commit(std::string& error);

private:
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace tarnwell
