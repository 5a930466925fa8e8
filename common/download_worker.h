#pragma once
// DownloadWorker: the download thread of a recording read over HTTP. It
// fetches payloads into the DownloadBuffer in record order from the play
// cursor, in batches of one range request each, while the player plays what
// has arrived, and tells the playback thread through the reader's buffering
// event when it is far enough ahead.
//
// One pass of the thread:
//   - after a seek (`seeked`, which it clears before it reads the play
//     cursor), it drops the batch being gathered and goes on from the record
//     the picture at the new cursor is rebuilt from (`keyFrameOf`);
//   - it adds the record at its cursor to the batch; a batch is one
//     contiguous byte range of payloads not yet fetched, complete when it
//     holds more than kBatchBytes or reaches the last record, or cut short
//     by a record that is already fetched or does not follow on;
//   - a complete batch is fetched with one request into the buffer at
//     (offset - base), or, where a crafted index makes it overlap bytes
//     already published, with one request for each part not yet published
//     (published bytes are never written again: readers copy them at any
//     time); a failed or short request is repeated for the missing
//     bytes after a back-off (kFirstRetryMs doubling up to kMaxRetryMs) that
//     ends early on a stop or a seek, which drop the batch. Only a batch
//     that arrived whole is published (FetchedRanges), sets `downloadedUpTo`
//     to the time of its last record, and announces the lead: when that
//     time is more than kLeadMs past `playTime` and `bufferSignalled` is
//     false, it sets `bufferSignalled` and the event;
//   - after every request it sets the event while `releaseWaiters` is set;
//   - at the end of the records it goes back to the first record still
//     missing (one skipped by a seek), and once none is, it sets the event
//     every kIdleMs.
// It sets the event when it ends.
//
// Records without bytes to fetch (size 0, key-frame markers, and payloads
// that do not lie inside [base, file length)) are never requested: a crafted
// index cannot make the thread write outside the buffer.
//
// Threads: Start, Stop and destruction from the owner; IsFetched from any
// thread. The records and the buffer must outlive the worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/download_buffer.h"
#include "common/fetched_ranges.h"
#include "common/range_source.h"
#include "common/tag_index.h"
#include "platform/base/manual_reset_event.h"

namespace common {

// What the download thread shares with the reader's other threads; the
// reader owns all of it.
struct DownloadLink {
    std::function<size_t()> playCursor;        // read after `seeked` was seen
    std::function<size_t(size_t)> keyFrameOf;  // the record the picture at a position is rebuilt from
    std::atomic<bool>& seeked;
    const std::atomic<uint32_t>& playTime;
    std::atomic<bool>& bufferSignalled;
    const std::atomic<bool>& releaseWaiters;
    std::atomic<size_t>& downloadCursor;
    std::atomic<uint32_t>& downloadedUpTo;
    platform::ManualResetEvent& bufferEvent;
};

// Whether `record` has payload bytes inside [base, fileLength) to download.
bool HasPayloadInFile(const tagINDEX& record, uint32_t base, uint64_t fileLength);

class DownloadWorker {
public:
    static constexpr uint32_t kBatchBytes = 65536;
    static constexpr uint32_t kLeadMs = 3000;
    static constexpr uint32_t kIdleMs = 10;
    static constexpr uint32_t kFirstRetryMs = 100;
    static constexpr uint32_t kMaxRetryMs = 5000;

    // Whether what has arrived, up to `downloadedUpTo`, leads `playTime` by
    // more than kLeadMs: the condition the buffering wait is announced on.
    static bool LeadsPlayTime(uint32_t downloadedUpTo, uint32_t playTime) {
        return downloadedUpTo > playTime && downloadedUpTo - playTime > kLeadMs;
    }

    // `base` is the file offset stored at buffer offset 0 (the offset of the
    // first record); `fileLength` is the recording's length on the server.
    DownloadWorker(const std::vector<tagINDEX>& records, uint32_t base, uint64_t fileLength, DownloadBuffer& buffer,
                   FetchedRanges& fetched, std::unique_ptr<RangeSource> source, DownloadLink link);
    // Stops and joins the thread.
    ~DownloadWorker();
    DownloadWorker(const DownloadWorker&) = delete;
    DownloadWorker& operator=(const DownloadWorker&) = delete;

    // Starts the thread; later calls do nothing.
    void Start();
    // Asks the thread to end, interrupts its request and joins it. Prompt even
    // while the server stalls.
    void Stop();
    bool started() const { return started_; }

    // Whether a reader of records[position] need not wait: its payload has
    // arrived, or it has none to fetch.
    bool IsFetched(size_t position) const;

private:
    struct Batch {
        bool open = false;
        uint32_t begin = 0;  // file offsets [begin, end)
        uint32_t end = 0;
        size_t last = 0;     // the record that completed it
    };

    void Run();
    bool Fetchable(const tagINDEX& record) const;
    bool Wanted(const tagINDEX& record) const;
    size_t FirstMissing() const;
    void FetchBatch(Batch& batch);
    // Writes the recording's bytes [begin, end) into the buffer, asking again
    // for what a request left out; false when a stop or a seek came first.
    bool FetchRange(uint32_t begin, uint32_t end);
    bool Pause(uint32_t ms);  // false when a stop or a seek came

    const std::vector<tagINDEX>& records_;
    const uint32_t base_;
    const uint64_t fileLength_;
    DownloadBuffer& buffer_;
    FetchedRanges& fetched_;
    std::unique_ptr<RangeSource> source_;
    DownloadLink link_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::thread thread_;
};

}  // namespace common
