#include "makedb/csv_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setg(nullptr, nullptr, nullptr); }

    void rewind() {
        ::lseek(fd_, 0, SEEK_SET);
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
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    std::vector<char> buffer_;
};

// A read-only stream buffer on a file descriptor that hands out the file's
// text converted to UTF-8 by a TextDecoder, a block at a time. At a byte
// that is no character of the encoding it hands out the text before it,
// then ends, keeping the fault with its line.
class DecodingBuffer : public std::streambuf {
public:
    DecodingBuffer(int fd, std::unique_ptr<TextDecoder> decoder)
        : fd_(fd), decoder_(std::move(decoder)), raw_(1 << 16) {
        setg(nullptr, nullptr, nullptr);
    }

    void rewind() {
        ::lseek(fd_, 0, SEEK_SET);
        decoder_->reset();
        text_.clear();
        setg(nullptr, nullptr, nullptr);
        ended_ = false;
        fault_.clear();
        lineEnds_ = 0;
        afterReturn_ = false;
    }
    const std::string& fault() const { return fault_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        countLineEnds();
        text_.clear();
        while (text_.empty() && !ended_) {
            ssize_t got;
            do {
                got = ::read(fd_, raw_.data(), raw_.size());
            } while (got < 0 && errno == EINTR);
            const bool last = got <= 0;
            ended_ = last;
            std::string problem;
            if (!decoder_->decode(std::string_view(raw_.data(), got > 0 ? size_t(got) : 0), last,
                                  text_, problem)) {
                ended_ = true;
                // The text before the fault is handed out still.
                const uint64_t before = lineEnds_;
                const bool afterReturn = afterReturn_;
                countLineEnds();
                fault_ = "line " + std::to_string(lineEnds_ + 1) + ": " + problem;
                lineEnds_ = before;
                afterReturn_ = afterReturn;
            }
        }
        if (text_.empty()) return traits_type::eof();
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    // Counts the line ends of the text handed out, for the line of a fault.
    void countLineEnds() {
        for (const char c : text_) {
            if (c == '\n') {
                lineEnds_ += afterReturn_ ? 0 : 1;
            } else if (c == '\r') {
                ++lineEnds_;
            }
            afterReturn_ = c == '\r';
        }
    }

    int fd_;
    std::unique_ptr<TextDecoder> decoder_;
    std::vector<char> raw_;
    std::string text_;  // the converted text being handed out
    bool ended_ = false;
    std::string fault_;
    uint64_t lineEnds_ = 0;
    bool afterReturn_ = false;
};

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

struct CsvInput::State {
    int fd = -1;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<DecodingBuffer> decoding;  // when the file is converted
    std::unique_ptr<std::istream> stream;
    std::string noFault;
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

CsvInput::CsvInput() : state_(std::make_unique<State>()) {}

CsvInput::~CsvInput() = default;

bool CsvInput::open(const std::string& path, const std::string& spoolFolder, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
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
        s.fd = spool;
    }
    s.buffer = std::make_unique<DescriptorBuffer>(s.fd);
    s.stream = std::make_unique<std::istream>(s.buffer.get());
    return true;
}

std::istream& CsvInput::fromStart() {
    State& s = *state_;
    if (s.decoding) {
        s.decoding->rewind();
    } else {
        s.buffer->rewind();
    }
    s.stream->clear();
    return *s.stream;
}

std::string CsvInput::firstBytes(size_t count) {
    std::string bytes(count, '\0');
    ssize_t got;
    do {
        got = ::pread(state_->fd, bytes.data(), count, 0);
    } while (got < 0 && errno == EINTR);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

EncodingScan CsvInput::scanEncoding() {
    EncodingScan scan;
    std::vector<char> block(1 << 16);
    uint64_t offset = 0;
    while (!scan.settled()) {
        const ssize_t got = ::pread(state_->fd, block.data(), block.size(), off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        scan.add(std::string_view(block.data(), size_t(got)));
        offset += uint64_t(got);
    }
    scan.finish();
    return scan;
}

uint64_t CsvInput::lineAt(uint64_t offset) {
    std::vector<char> block(1 << 16);
    uint64_t lineEnds = 0;
    uint64_t at = 0;
    bool afterReturn = false;
    while (at < offset) {
        const size_t wanted = size_t(std::min<uint64_t>(block.size(), offset - at));
        const ssize_t got = ::pread(state_->fd, block.data(), wanted, off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = block[size_t(i)];
            if (c == '\r' || (c == '\n' && !afterReturn)) ++lineEnds;
            afterReturn = c == '\r';
        }
        at += uint64_t(got);
    }
    return lineEnds + 1;
}

bool CsvInput::convertFrom(const std::string& encoding, std::string& error) {
    State& s = *state_;
    auto decoder = std::make_unique<TextDecoder>();
    if (!decoder->open(encoding, error)) return false;
    s.decoding = std::make_unique<DecodingBuffer>(s.fd, std::move(decoder));
    s.stream = std::make_unique<std::istream>(s.decoding.get());
    return true;
}

const std::string& CsvInput::fault() const {
    return state_->decoding ? state_->decoding->fault() : state_->noFault;
}

}  // namespace tarnwell
