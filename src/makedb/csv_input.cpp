#include "makedb/csv_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarnwell {

namespace {

// The bytes of a file as they are, read straight into the reader's block.
class FileText : public TextSource {
public:
    explicit FileText(int fd) : fd_(fd) {}

    void rewind() { ::lseek(fd_, 0, SEEK_SET); }

    size_t read(char* into, size_t room) override {
        ssize_t got;
        do {
            got = ::read(fd_, into, room);
        } while (got < 0 && errno == EINTR);
        return got > 0 ? size_t(got) : 0;
    }

private:
    int fd_;
};

// The text of a file converted to UTF-8 by a TextDecoder, written straight
// into the reader's block. At a byte that is no character of the encoding
// it hands out the text before it, then ends, keeping the fault with its
// line.
class DecodedText : public TextSource {
public:
    DecodedText(int fd, std::unique_ptr<TextDecoder> decoder)
        : fd_(fd), decoder_(std::move(decoder)), raw_(1 << 20) {}

    void rewind() {
        ::lseek(fd_, 0, SEEK_SET);
        decoder_->reset();
        rawStart_ = rawEnd_ = 0;
        fileEnded_ = false;
        ended_ = false;
        fault_.clear();
        lineEnds_ = 0;
        afterReturn_ = false;
        carried_.clear();
    }
    const std::string& fault() const { return fault_; }

    size_t read(char* into, size_t room) override {
        if (room == 0) return 0;
        if (!carried_.empty()) return handOutCarried(into, room);
        if (room >= kRoomForACharacter) return readConverted(into, room);
        // Too little room for a character of UTF-8: through a buffer of
        // our own, what does not fit waits for the next read.
        char own[kRoomForACharacter];
        carried_.assign(own, readConverted(own, sizeof own));
        return handOutCarried(into, room);
    }

private:
    // The most bytes one read of the conversion may need to give at least one.
    static constexpr size_t kRoomForACharacter = 16;

    size_t handOutCarried(char* into, size_t room) {
        const size_t count = std::min(room, carried_.size());
        std::memcpy(into, carried_.data(), count);
        carried_.erase(0, count);
        return count;
    }

    // At least one byte while the text lasts, with `room` of
    // kRoomForACharacter or more.
    size_t readConverted(char* into, size_t room) {
        char* out = into;
        while (!ended_ && out == into) {
            std::string_view in(raw_.data() + rawStart_, rawEnd_ - rawStart_);
            std::string problem;
            const TextDecoder::Converted step =
                decoder_->convert(in, fileEnded_, out, room, problem);
            rawStart_ = size_t(in.data() - raw_.data());
            if (step == TextDecoder::Converted::Full) break;
            if (step == TextDecoder::Converted::NeedInput) {
                readRaw();
                continue;
            }
            ended_ = true;
            if (step == TextDecoder::Converted::Fault) {
                // The text before the fault is handed out still.
                countLineEnds(into, size_t(out - into));
                fault_ = "line " + std::to_string(lineEnds_ + 1) + ": " + problem;
                return size_t(out - into);
            }
        }
        countLineEnds(into, size_t(out - into));
        return size_t(out - into);
    }

    // More bytes of the file after those not yet converted (the start of a
    // character cut by the last read).
    void readRaw() {
        const size_t left = rawEnd_ - rawStart_;
        std::memmove(raw_.data(), raw_.data() + rawStart_, left);
        rawStart_ = 0;
        rawEnd_ = left;
        ssize_t got;
        do {
            got = ::read(fd_, raw_.data() + rawEnd_, raw_.size() - rawEnd_);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            rawEnd_ += size_t(got);
        } else {
            fileEnded_ = true;
        }
    }

    // Counts the line ends of the text handed out, for the line of a fault.
    void countLineEnds(const char* text, size_t length) {
        for (size_t k = 0; k < length; ++k) {
            const char c = text[k];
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
    size_t rawStart_ = 0, rawEnd_ = 0;  // the bytes read and not yet converted
    bool fileEnded_ = false;
    bool ended_ = false;
    std::string fault_;
    uint64_t lineEnds_ = 0;
    bool afterReturn_ = false;
    std::string carried_;  // converted, not yet handed out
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

struct CsvInput::State {
    int fd = -1;
    std::unique_ptr<FileText> text;
    std::unique_ptr<DecodedText> decoded;  // when the file is converted
    std::string noFault;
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
    s.text = std::make_unique<FileText>(s.fd);
    return true;
}

TextSource& CsvInput::fromStart() {
    State& s = *state_;
    if (s.decoded) {
        s.decoded->rewind();
        return *s.decoded;
    }
    s.text->rewind();
    return *s.text;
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
    std::vector<char> block(1 << 20);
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
    s.decoded = std::make_unique<DecodedText>(s.fd, std::move(decoder));
    return true;
}

const std::string& CsvInput::fault() const {
    return state_->decoded ? state_->decoded->fault() : state_->noFault;
}

}  // namespace tarnwell
