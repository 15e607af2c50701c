#include "makedb/row_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "dbase/helper_thread.h"
#include "makedb/cp437_text.h"

namespace tarnwell {

namespace {

constexpr unsigned kMostWorkers = 4;

// Every value of a row that its field refuses, as "column C (NAME): ..."
// (one, for a row whose value count is wrong).
std::vector<std::string> rowFaults(const std::vector<FieldSpec>& fields,
                                   const std::vector<std::string_view>& values,
                                   const ValueOptions& options, const std::string& first) {
    if (first.rfind("column ", 0) != 0 || values.size() != fields.size()) return {first};
    std::vector<std::string> faults;
    std::string stored, memo, problem;
    for (size_t column = 0; column < fields.size(); ++column) {
        if (!encodeValue(fields[column], values[column], options, stored, memo, problem)) {
            faults.push_back("column " + std::to_string(column + 1) + " (" + fields[column].name +
                             "): " + problem);
        }
    }
    if (faults.empty()) faults.push_back(first);
    return faults;
}

// Puts `replacement` for each character of the row that code page 437
// cannot hold; returns how many.
uint64_t replaceUnmappableIn(RowBatch& batch, RowBatch::Row& row, const ValueOptions& options,
                             char replacement) {
    uint64_t replaced = 0;
    for (std::string_view& value : row.values) {
        if (std::none_of(value.begin(), value.end(),
                         [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            continue;
        }
        std::string changed(value);
        if (const uint64_t count = replaceUnmappable(changed, options, replacement); count > 0) {
            replaced += count;
            value = batch.make(std::move(changed));
        }
    }
    return replaced;
}

// Encodes the rows of `batch` for the build: each is taken, or gets its
// faults.
void encodeBatch(const RowSource& source, const DatabaseBuilder& builder,
                 const RowPipelineSettings& settings, RowBatch& batch) {
    std::string problem;
    for (size_t k = 0; k < batch.count; ++k) {
        RowBatch::Row& row = batch.rows[k];
        if (!row.fault.empty()) {
            row.faults.push_back(row.fault);
            continue;
        }
        source.prepare(batch, row);
        if (settings.unmappable != 0) {
            batch.unmapped +=
                replaceUnmappableIn(batch, row, settings.options, settings.unmappable);
        }
        if (builder.encodeRow(row.values, batch.encoded, problem)) {
            row.taken = true;
        } else {
            row.faults = rowFaults(settings.fields, row.values, settings.options, problem);
        }
    }
}

// Gives the build the rows of `batch` it has room for, then the batch to
// `taken`.
void takeBatch(DatabaseBuilder& builder, RowBatch& batch,
               const std::function<void(RowBatch&)>& taken) {
    uint64_t room = builder.roomLeft();
    uint32_t kept = 0;
    for (size_t k = 0; k < batch.count; ++k) {
        RowBatch::Row& row = batch.rows[k];
        if (!row.taken) continue;
        if (room == 0) {
            row.taken = false;
            row.faults = {DatabaseBuilder::noRoomProblem()};
            continue;
        }
        --room;
        ++kept;
    }
    batch.encoded.keepFirst(kept);
    builder.addEncoded(batch.encoded);
    taken(batch);
}

// The batches on their way, and the threads that encode them. Batches are
// read and taken on the caller's thread; `order` holds them as read, so that
// the one taken next is always the oldest, however the encoding of the
// others goes.
class Encoders {
public:
    Encoders(const RowSource& source, const DatabaseBuilder& builder,
             const RowPipelineSettings& settings, unsigned workers)
        : source_(source), builder_(builder), settings_(settings) {
        for (unsigned k = 0; k < workers; ++k) {
            threads_.push_back(startHelperThread([this] { work(); }));
        }
    }
    ~Encoders() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    struct InFlight {
        RowBatch batch;
        size_t textBytes = 0;
        bool encoded = false;
    };

    // A batch to read into: a free one, or a new one.
    std::unique_ptr<InFlight> freeBatch() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) return std::make_unique<InFlight>();
        std::unique_ptr<InFlight> batch = std::move(free_.back());
        free_.pop_back();
        return batch;
    }
    void giveBack(std::unique_ptr<InFlight> batch) {
        batch->batch.clear();
        batch->encoded = false;
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(batch));
    }
    // Hands a batch read over to be encoded.
    void encode(std::unique_ptr<InFlight> batch) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            batch->textBytes = batch->batch.textBytes;
            bytes_ += batch->textBytes;
            waiting_.push_back(batch.get());
            order_.push_back(std::move(batch));
        }
        work_.notify_one();
    }
    size_t batches() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return order_.size();
    }
    size_t bytes() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }
    // The oldest batch once it is encoded; null when none is on its way.
    // With `wait`, waits for it to be encoded; without, null unless it is.
    std::unique_ptr<InFlight> oldestEncoded(bool wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wait) done_.wait(lock, [this] { return order_.empty() || order_.front()->encoded; });
        if (order_.empty() || !order_.front()->encoded) return nullptr;
        std::unique_ptr<InFlight> batch = std::move(order_.front());
        order_.pop_front();
        bytes_ -= batch->textBytes;
        return batch;
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            InFlight* batch = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            encodeBatch(source_, builder_, settings_, batch->batch);
            lock.lock();
            batch->encoded = true;
            // Only the reading thread waits for batches encoded, and only
            // for the oldest.
            if (batch == order_.front().get()) done_.notify_one();
        }
    }

    const RowSource& source_;
    const DatabaseBuilder& builder_;
    const RowPipelineSettings& settings_;
    std::mutex mutex_;
    std::condition_variable work_;  // for the workers: a batch to encode, or the end
    std::condition_variable done_;  // for the reading thread: the oldest batch is encoded
    std::deque<std::unique_ptr<InFlight>> order_;  // read and not yet taken, oldest first
    std::deque<InFlight*> waiting_;                // of them, those not yet encoded
    std::vector<std::unique_ptr<InFlight>> free_;
    size_t bytes_ = 0;  // of the values of the batches in `order_`
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The rows of a batch: kRowsPerBatch, or fewer when their records and memo
// blocks would take more than kBytesPerBatch.
size_t rowsPerBatch(const std::vector<FieldSpec>& fields) {
    size_t rowBytes = 1;
    for (const FieldSpec& field : fields)
        rowBytes += size_t(field.width) + (field.type == 'M' ? 512 : 0);
    return std::clamp<size_t>(kBytesPerBatch / rowBytes, 1, kRowsPerBatch);
}

}  // namespace

bool runRows(RowSource& source, DatabaseBuilder& builder, const RowPipelineSettings& settings,
             const std::function<void(RowBatch&)>& taken, std::string& error) {
    error.clear();
    const size_t rows = rowsPerBatch(settings.fields);
    if (settings.threads <= 1) {
        RowBatch batch;
        while (source.read(batch, rows, kBytesPerBatch, error)) {
            encodeBatch(source, builder, settings, batch);
            takeBatch(builder, batch, taken);
            batch.clear();
        }
        return error.empty();
    }
    // Encoding takes less than reading, writing and sorting: a few
    // workers keep up with them, and leave the others their processors.
    const unsigned workers = std::clamp(settings.threads - 1, 1u, kMostWorkers);
    const size_t mostBatches = 2 * size_t(workers) + 2;
    Encoders encoders(source, builder, settings, workers);
    bool ended = false;
    while (true) {
        // What is encoded is taken, in order; then more is read while the
        // bounds allow, else the oldest is waited for.
        while (std::unique_ptr<Encoders::InFlight> done = encoders.oldestEncoded(false)) {
            takeBatch(builder, done->batch, taken);
            encoders.giveBack(std::move(done));
        }
        const size_t batches = encoders.batches();
        if (ended && batches == 0) break;
        if (ended || batches >= mostBatches || encoders.bytes() >= kBytesInFlight) {
            if (std::unique_ptr<Encoders::InFlight> done = encoders.oldestEncoded(true)) {
                takeBatch(builder, done->batch, taken);
                encoders.giveBack(std::move(done));
            }
            continue;
        }
        std::unique_ptr<Encoders::InFlight> next = encoders.freeBatch();
        if (!source.read(next->batch, rows, kBytesPerBatch, error)) {
            ended = true;
            encoders.giveBack(std::move(next));
            continue;
        }
        encoders.encode(std::move(next));
    }
    return error.empty();
}

}  // namespace tarnwell
