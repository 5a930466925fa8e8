#include "common/download_worker.h"

#include <algorithm>

#include "platform/base/tick.h"

namespace common {

bool HasPayloadInFile(const tagINDEX& record, uint32_t base, uint64_t fileLength) {
    if (record.size == 0 || record.size == index_record::kSizeKeyFrameMarker) return false;
    return record.offset >= base && static_cast<uint64_t>(record.offset) + record.size <= fileLength;
}

DownloadWorker::DownloadWorker(const std::vector<tagINDEX>& records, uint32_t base, uint64_t fileLength,
                               DownloadBuffer& buffer, FetchedRanges& fetched, std::unique_ptr<RangeSource> source,
                               DownloadLink link)
    : records_(records),
      base_(base),
      fileLength_(fileLength),
      buffer_(buffer),
      fetched_(fetched),
      source_(std::move(source)),
      link_(std::move(link)) {}

DownloadWorker::~DownloadWorker() { Stop(); }

void DownloadWorker::Start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

void DownloadWorker::Stop() {
    stop_.store(true);
    source_->Abort();
    if (thread_.joinable()) thread_.join();
}

bool DownloadWorker::Fetchable(const tagINDEX& record) const {
    return HasPayloadInFile(record, base_, fileLength_) && buffer_.Holds(record.offset - base_, record.size);
}

bool DownloadWorker::Wanted(const tagINDEX& record) const {
    return Fetchable(record) && !fetched_.Contains(record.offset, static_cast<uint64_t>(record.offset) + record.size);
}

bool DownloadWorker::IsFetched(size_t position) const {
    return position >= records_.size() || !Wanted(records_[position]);
}

size_t DownloadWorker::FirstMissing() const {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (Wanted(records_[i])) return i;
    }
    return records_.size();
}

bool DownloadWorker::Pause(uint32_t ms) {
    for (uint32_t waited = 0; waited < ms; waited += kIdleMs) {
        if (stop_.load() || link_.seeked.load()) return false;
        platform::SleepMs(kIdleMs);
    }
    return !stop_.load() && !link_.seeked.load();
}

bool DownloadWorker::FetchRange(uint32_t begin, uint32_t end) {
    uint32_t next = begin;
    uint32_t wait = kFirstRetryMs;
    while (next < end) {
        uint8_t* out = buffer_.Span(next - base_, end - next);
        // Fetchable() placed every record of the batch inside the buffer.
        if (out == nullptr) return false;
        next += static_cast<uint32_t>(source_->Fetch(next, end - 1, out));
        if (link_.releaseWaiters.load()) link_.bufferEvent.Set();
        if (next == end) break;
        // What came stays; the rest is asked for again.
        if (!Pause(wait)) return false;
        wait = std::min(wait * 2, kMaxRetryMs);
    }
    return true;
}

void DownloadWorker::FetchBatch(Batch& batch) {
    // Only bytes nobody may be reading are written: a crafted index can
    // make payloads overlap, and the bytes of a published range are being
    // copied by readers at any time. Nothing else publishes meanwhile, so
    // the gaps stay what they are while they are fetched.
    bool whole = true;
    for (const auto& [begin, end] : fetched_.Missing(batch.begin, batch.end)) {
        if (!FetchRange(static_cast<uint32_t>(begin), static_cast<uint32_t>(end))) {
            whole = false;
            break;
        }
    }
    if (whole) {
        fetched_.Add(batch.begin, batch.end);
        const uint32_t time = records_[batch.last].time;
        link_.downloadedUpTo.store(time);
        const uint32_t playTime = link_.playTime.load();
        bool signalled = false;
        if (LeadsPlayTime(time, playTime) &&
            link_.bufferSignalled.compare_exchange_strong(signalled, true)) {
            link_.bufferEvent.Set();
        }
    }
    batch = Batch{};
}

void DownloadWorker::Run() {
    const size_t count = records_.size();
    size_t cursor = std::min(link_.playCursor(), count);
    link_.downloadCursor.store(cursor);
    Batch batch;
    bool complete = false;  // nothing is missing
    while (!stop_.load()) {
        if (link_.seeked.exchange(false)) {
            // Cleared before the cursor is read, so a later seek is not lost.
            const size_t played = link_.playCursor();
            cursor = played < count ? std::min(link_.keyFrameOf(played), count) : count;
            link_.downloadCursor.store(cursor);
            batch = Batch{};
        }
        if (cursor >= count) {
            if (batch.open) {
                FetchBatch(batch);
                continue;
            }
            if (!complete) {
                const size_t missing = FirstMissing();
                if (missing < count) {
                    cursor = missing;
                    link_.downloadCursor.store(cursor);
                    continue;
                }
                complete = true;
            }
            platform::SleepMs(kIdleMs);
            link_.bufferEvent.Set();
            continue;
        }

        const tagINDEX& record = records_[cursor];
        if (Wanted(record)) {
            if (batch.open && record.offset != batch.end) {
                FetchBatch(batch);  // this record starts the next batch
                continue;
            }
            if (!batch.open) {
                batch.open = true;
                batch.begin = batch.end = record.offset;
            }
            batch.end += record.size;
            batch.last = cursor;
        } else if (Fetchable(record)) {
            // Fetched already (before a seek, or in another run): not again.
            if (batch.open) {
                FetchBatch(batch);
                continue;
            }
        } else if (batch.open) {
            batch.last = cursor;  // nothing to fetch; it rides with the batch
        }
        if (batch.open && (batch.end - batch.begin > kBatchBytes || cursor + 1 == count)) FetchBatch(batch);
        ++cursor;
        link_.downloadCursor.store(cursor);
    }
    link_.bufferEvent.Set();
}

}  // namespace common
