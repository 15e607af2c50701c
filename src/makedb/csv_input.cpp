/*
 * Gives a CSV file as an istream that can be read from its start more than once. open() settles on
 * a descriptor that can seek: the file itself when it is a regular one, else a nameless copy
 * filled from it. A small stream buffer reads through that descriptor, and fromStart() rewinds it
 * and hands out the stream. open() must have succeeded before fromStart() is called, since the
 * buffer and stream are made there.
 */
#include "makedb/csv_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <vector>

namespace tarnwell {

namespace {

// A read-only stream buffer on a file descriptor, rewound by seek().
class DescriptorBuffer : public std::streambuf {
public:
    // An empty get area makes the first read go to underflow().
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setg(nullptr, nullptr, nullptr); }

    void rewind() {
        ::lseek(fd_, 0, SEEK_SET);
        // Without this the bytes read before the seek would be handed out first.
        setg(nullptr, nullptr, nullptr);
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return traits_type::eof();
        // The get area points into buffer_, which therefore must never be resized.
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    std::vector<char> buffer_;
};

// A write may take fewer bytes than asked, so it goes on with the rest; one that takes none counts
// as failed, so that the loop cannot spin.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

// A file with no name in `folder`, open for reading and writing; -1 when
// none can be made there.
int namelessFile(const std::string& folder) {
#ifdef O_TMPFILE
    // Not every file system can make such a file; on failure the way below is tried, with a name
    // that is removed at once while the descriptor keeps the file alive.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string pattern = folder + "/.tarnwell-makedb-spool-XXXXXX";
    const int named = ::mkstemp(pattern.data());
    if (named < 0) return -1;
    ::unlink(pattern.c_str());
    return named;
}

}  // namespace

// The stream holds a plain pointer to the buffer. It is declared after it and so destroyed before
// it.
struct CsvInput::State {
    int fd = -1;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::istream> stream;
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

CsvInput::CsvInput() : state_(std::make_unique<State>()) {}

// Defined here, where State is complete, as the unique_ptr needs to delete it.
CsvInput::~CsvInput() = default;

bool CsvInput::open(const std::string& path, const std::string& spoolFolder, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // Asks about the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Opening a folder for reading succeeds, so it has to be told apart here.
    if (S_ISDIR(info.st_mode)) {
        error = path + " is a folder, not a CSV file";
        ::close(fd);
        return false;
    }
    State& s = *state_;
    if (S_ISREG(info.st_mode)) {
        s.fd = fd;
    } else {
        // Read once into a file that can be read again.
        const char* tmp = std::getenv("TMPDIR");
        int spool = namelessFile(spoolFolder.empty() ? "." : spoolFolder);
        if (spool < 0) spool = namelessFile(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
        if (spool < 0) {
            error = "cannot read " + path + ": no temporary file to hold it: " +
                    std::strerror(errno);
            ::close(fd);
            return false;
        }
        std::vector<char> chunk(1 << 16);
        // `error` also serves as the sign of failure in this loop and after it, so it must be
        // empty when open() is called.
        while (true) {
            const ssize_t got = ::read(fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = "cannot read " + path + ": " + std::strerror(errno);
            } else if (got > 0 && !writeAll(spool, chunk.data(), size_t(got))) {
                error = "cannot read " + path + ": its temporary copy cannot be written: " +
                        std::strerror(errno);
            }
            if (got <= 0 || !error.empty()) break;
        }
        ::close(fd);
        if (!error.empty()) {
            ::close(spool);
            return false;
        }
        // The copy's position is at its end after the writing; fromStart() has to seek back before
        // anything can be read.
        s.fd = spool;
    }
    s.buffer = std::make_unique<DescriptorBuffer>(s.fd);
    s.stream = std::make_unique<std::istream>(s.buffer.get());
    return true;
}

std::istream& CsvInput::fromStart() {
    State& s = *state_;
    s.buffer->rewind();
    // A pass that reached the end left the stream's end and fail bits set, and no read would work
    // until they are cleared. The same stream is returned each time, so a new call also moves
    // whoever still holds the earlier reference.
    s.stream->clear();
    return *s.stream;
}

}  // namespace tarnwell
