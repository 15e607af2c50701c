// Files as the door uses them: small text and record files read whole, the
// database files read at any offset, and the error log appended to.
//
// The files folder: the file system behind an interface (FileSystem) and its
// POSIX side, file names the DOS way, whether two ways lead to one file, and
// the writer's files and folders (temporary files renamed into place, the
// build folder's lock, the durable sync). The dBASE engine, the tools and
// the platform stand on it. It may use common only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// The numbers DOS gave the failures of opening a file; DOS-era callers (the
// dBASE operations' statuses) test and show them.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
}  // namespace dos_error

// The most of a file that readFile reads: no drop file, configuration,
// definition, title, screen or layout file comes near it. Past it the text is
// not read, so the reader sees a file cut short, as a damaged one would be,
// and the door's memory stays bounded whatever the file is.
inline constexpr size_t kMaxWholeFileBytes = 1 << 20;  // 1 MB

// What tells one file from another, whatever its name: on disk its device
// and inode number.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file opened for reading at any offset. Reads never throw.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;

    // The file's size when it was opened.
    virtual uint64_t size() const = 0;

    // The path it was opened by, for messages; empty when it has none.
    virtual std::string path() const { return {}; }

    // Reads up to `length` bytes at `offset` into `buffer` and returns how
    // many arrived: fewer at the end of the file or on a read error. Each call
    // may be a system call: callers that walk a file read large blocks.
    virtual size_t readAt(uint64_t offset, void* buffer, size_t length) const = 0;

    // The `length` bytes at `offset` seen in place, without a copy or a
    // system call, when the file is mapped into memory and holds them; else
    // nullptr, and readAt reads them. The bytes stay readable for the file's
    // life, whatever another program does to the file meanwhile: bytes it cut
    // off read as zeros, and every view after that returns nullptr.
    virtual const char* view(uint64_t offset, size_t length) const {
        (void)offset;
        (void)length;
        return nullptr;
    }

    // Maps the pages of the view of `length` bytes at `offset` at once, for a
    // pass over them: no fault per page. False when they cannot all be had
    // because another program cut the file (touching them would fault):
    // views have stopped then. True, doing nothing, for a file whose views
    // need no mapping.
    virtual bool prepareView(uint64_t offset, size_t length) const {
        (void)offset;
        (void)length;
        return true;
    }

    // prepareView for a pass forwards that will likely go on past the view:
    // the pages after it may be mapped too, beside the pass (on another
    // thread), a bounded stretch ahead, so that the pass finds them mapped.
    virtual bool prepareViewAhead(uint64_t offset, size_t length) const {
        return prepareView(offset, length);
    }

    // A flag that turns true when views of this file stop (see view): views
    // taken before then may read zeros since. nullptr when views never stop.
    virtual const std::atomic<bool>* viewsStopped() const { return nullptr; }

    // The file's size at this moment, one system call: below size() once
    // another program cut it, which views of the page that holds its new end
    // do not show (the bytes past the end read as zeros there, without a
    // fault). Nothing when the file cannot tell.
    virtual std::optional<uint64_t> currentSize() const { return std::nullopt; }

    // The identity of the file opened; nothing when the file cannot tell.
    virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The content of the file `name` (a DOS-style name, resolved as
    // resolveDosName does), read-only: the whole of it, or its first
    // kMaxWholeFileBytes when it is longer. Throws RunTimeError: 53 file not
    // found, 76 path not found, 70 permission denied, 75 for a directory or
    // anything else that is not a regular file (a FIFO, a device, a socket:
    // never opened, so nothing blocks), ...
    virtual std::string readFile(std::string_view name) = 0;
    // Appends bytes to `name`, creating it when missing. Throws RunTimeError
    // (70 permission denied, 61 disk full, 75 when `name` is there but is not
    // a regular file: it is never opened then, so nothing blocks, ...).
    virtual void appendFile(std::string_view name, std::string_view bytes) = 0;
    // Opens `name` (a DOS-style name, resolved as readFile does) read-only
    // for reads at any offset. Returns 0 with the file in `file`, or the DOS
    // error number of the failure with `file` empty: 2 file not found, 3 path
    // not found, 4 too many open files, 5 access denied (also for a directory,
    // a FIFO, a device or anything else that is not a regular file, which is
    // never opened, or any other trouble). No bound on the size. Never throws.
    virtual int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file) = 0;
    // The same, and on failure `cause` says why, naming the file as it was
    // looked for ("/bbs/CATALOG.DBF could not be opened: Permission
    // denied"); left as it was on success. By default the cause is the
    // meaning of the DOS error number.
    virtual int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file,
                               std::string& cause) {
        const int status = openForReading(name, file);
        if (status != 0) cause = std::string(name) + " " + dosErrorMeaning(status);
        return status;
    }

    // "could not be found" and the like, for a DOS error number of a failed
    // open.
    static std::string dosErrorMeaning(int status) {
        switch (status) {
            case dos_error::kFileNotFound: return "could not be found";
            case dos_error::kPathNotFound: return "could not be found: a directory on its path is missing";
            case dos_error::kTooManyOpenFiles: return "could not be opened: too many open files";
            default: return "could not be opened: access denied";
        }
    }

    // The identity of the file `name` (resolved as openForReading does) names
    // at this moment, without opening it: compared with an open file's, it
    // tells whether the name still leads to that file. Nothing when the name
    // leads nowhere or the file system cannot tell. Never throws.
    virtual std::optional<FileIdentity> identityOf(std::string_view name) {
        (void)name;
        return std::nullopt;
    }

    // The names in the folder that holds the file `name` (resolved as
    // openForReading does), "." and ".." left out, in byte order. Nothing
    // when the folder cannot be listed or the file system cannot list
    // folders. Never throws.
    virtual std::optional<std::vector<std::string>> namesBeside(std::string_view name) {
        (void)name;
        return std::nullopt;
    }
};

}  // namespace tarnwell
