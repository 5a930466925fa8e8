/*
 * Tests DownloadWorker, the thread that fetches a recording's payloads in batches through a
 * RangeSource into a DownloadBuffer. FakeSource serves bytes from an in-memory file. It can hold
 * each request until the test permits it, cut replies short and end a held request on abort.
 * DownloadWorkerTest builds the index records and the file, and wires the worker to the atomics
 * and event that a playback reader shares with it. The tests check how records group into
 * requests, where bytes land in the buffer, and when the lead over playback is announced. They
 * also check how a seek reorders fetching, how short replies are retried after a back-off, and how
 * promptly Stop ends a hanging request.
 */
#include "common/download_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/base/tick.h"
#include "tests/support/bounded_wait.h"

namespace {

using common::DownloadWorker;
using common::tagINDEX;
using Range = std::pair<uint32_t, uint32_t>;

// Offset of the first payload in a built file; the batch cases give their ranges relative to it.
constexpr uint32_t kDataStart = 10'368'004;

// Serves a file from memory; can hold every request until permitted and
// deliver fewer bytes than asked for, request by request.
class FakeSource : public common::RangeSource {
public:
    explicit FakeSource(const std::vector<uint8_t>& file) : file_(file) {}

    // Logs the inclusive range first..last before waiting, so a test sees a request even while it
    // is held; returns the number of bytes copied, or 0 after an abort.
    size_t Fetch(uint32_t first, uint32_t last, uint8_t* out) override {
        std::unique_lock lock(mutex_);
        requests_.emplace_back(first, last);
        changed_.notify_all();
        // When gated, each request uses up one permit; ungated requests pass at once.
        changed_.wait(lock, [&] { return aborted_ || !gated_ || permits_ > 0; });
        if (aborted_) return 0;
        if (gated_) --permits_;
        // Never reads past the file's end, then applies the next queued cap, so a cap of 0 gives a
        // reply with no bytes.
        size_t n = std::min<size_t>(last - first + 1, file_.size() - first);
        if (!caps_.empty()) {
            n = std::min(n, caps_.front());
            caps_.pop_front();
        }
        std::copy_n(file_.data() + first, n, out);
        return n;
    }
    // Wakes any held Fetch, which then returns 0.
    void Abort() override {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

    void Gate(bool on) {
        std::lock_guard lock(mutex_);
        gated_ = on;
        changed_.notify_all();
    }
    void Permit() {
        std::lock_guard lock(mutex_);
        ++permits_;
        changed_.notify_all();
    }
    // The next requests deliver at most these many bytes each.
    void Cap(std::deque<size_t> caps) {
        std::lock_guard lock(mutex_);
        caps_ = std::move(caps);
    }
    // Blocks until at least count requests have been logged, then returns all of them.
    std::vector<Range> WaitForRequests(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return requests_.size() >= count; });
        return requests_;
    }
    std::vector<Range> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Held by reference: the fixture's file must outlive the source.
    const std::vector<uint8_t>& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Range> requests_;
    std::deque<size_t> caps_;
    bool gated_ = false;
    bool aborted_ = false;
    size_t permits_ = 0;
};

// A recording's records and file bytes, and everything the reader shares
// with its download thread.
class DownloadWorkerTest : public ::testing::Test {
protected:
    // Payload sizes in file order from `base` (size 1 is a key-frame marker);
    // times from `times`, or 100 ms apart.
    void Build(const std::vector<uint32_t>& sizes, std::vector<uint32_t> times = {}, uint32_t base = kDataStart) {
        uint32_t offset = base;
        for (size_t i = 0; i < sizes.size(); ++i) {
            tagINDEX record;
            record.type = 1;
            record.size = sizes[i];
            record.time = times.empty() ? static_cast<uint32_t>(i * 100) : times[i];
            record.rect = {0, 0, 16, 16};
            record.offset = offset;
            // A key-frame marker (size 1) shares the next record's offset and does not move it on.
            if (sizes[i] != 1) offset += sizes[i];
            records_.push_back(record);
        }
        // Leaves 64 spare bytes after the last payload and fills each byte from its position, so
        // bytes copied from a wrong offset are unlikely to match.
        file_.resize(offset + 64);
        for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }

    void Start() {
        // The buffer holds the file from the first record's offset on, so buffer offset 0 is that
        // record's first byte.
        base_ = records_.front().offset;
        buffer_ = std::make_unique<common::DownloadBuffer>(file_.size());
        auto source = std::make_unique<FakeSource>(file_);
        source_ = source.get();
        // Applied before the worker starts, so its first request is already held when gated.
        source_->Gate(gated_);
        // The link gives the worker the playback cursor, a key-frame lookup, and the flags,
        // counters and event it shares with the reader; the lambdas read fixture members at each
        // call, so a test can change them while the worker runs.
        common::DownloadLink link{[this] { return playCursor_.load(); },
                                  [this](size_t p) { return keyFrameOf_(p); },
                                  seeked_,
                                  playTime_,
                                  bufferSignalled_,
                                  releaseWaiters_,
                                  downloadCursor_,
                                  downloadedUpTo_,
                                  event_};
        worker_ = std::make_unique<DownloadWorker>(records_, base_, file_.size(), *buffer_, fetched_, std::move(source),
                                                   std::move(link));
        worker_->Start();
    }

    bool AllFetched() const {
        for (size_t i = 0; i < records_.size(); ++i) {
            if (!worker_->IsFetched(i)) return false;
        }
        return true;
    }

    // The worker sets the event every pass once it stands at the end.
    void WaitUntilComplete() {
        // Complete means every record is fetched and the download cursor stands past the last
        // record; the event is reset after each wake, so the next wait blocks until the worker
        // sets it again.
        while (!AllFetched() || downloadCursor_.load() != records_.size()) {
            event_.Wait();
            event_.Reset();
        }
    }

    bool PayloadsArrived() const {
        for (const tagINDEX& record : records_) {
            // Records with no payload inside the file are skipped; every other payload must read
            // back from the buffer, at its offset minus base, equal to the file's bytes.
            if (!common::HasPayloadInFile(record, base_, file_.size())) continue;
            std::vector<uint8_t> got(record.size);
            if (!buffer_->Read(record.offset - base_, got.data(), got.size())) return false;
            if (!std::equal(got.begin(), got.end(), file_.begin() + record.offset)) return false;
        }
        return true;
    }

    // Replaces the tick clock for the test, starting at 50,000.
    platform::ScopedFakeTime fake_{50'000};
    std::vector<tagINDEX> records_;
    std::vector<uint8_t> file_;
    uint32_t base_ = 0;
    bool gated_ = false;
    std::atomic<size_t> playCursor_{0};
    // By default every record is its own key frame.
    std::function<size_t(size_t)> keyFrameOf_ = [](size_t p) { return p; };
    std::atomic<bool> seeked_{false};
    std::atomic<uint32_t> playTime_{0};
    std::atomic<bool> bufferSignalled_{false};
    std::atomic<bool> releaseWaiters_{false};
    std::atomic<size_t> downloadCursor_{0};
    std::atomic<uint32_t> downloadedUpTo_{0};
    platform::ManualResetEvent event_{false};
    common::FetchedRanges fetched_;
    std::unique_ptr<common::DownloadBuffer> buffer_;
    FakeSource* source_ = nullptr;
    std::unique_ptr<DownloadWorker> worker_;
};

struct BatchCase {
    const char* name;
    std::vector<uint32_t> sizes;
    std::vector<std::pair<size_t, uint32_t>> offsets;  // record, offset: crafted or moved offsets
    std::vector<Range> ranges;                         // relative to the data start
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// A batch takes records until its size first exceeds 65,536 bytes, that record included. 40,000 +
// 30,000 = 70,000 closes the first batch at 0..69,999, while 65,536 alone is not past the bound,
// so the next 10 bytes join it (0..65,545). Empty records and markers ride along without bytes. A
// gap starts a new request, an overlap asks only for the unfetched tail, and offsets outside the
// file are skipped, so record 4, moved to follow record 0, joins its batch.
const BatchCase kBatches[] = {
    {"CloseAtTheFirstRecordPastTheBound", {40000, 30000, 10000}, {}, {{0, 69999}, {70000, 79999}}},
    {"ALargePayloadAlone", {70000, 10}, {}, {{0, 69999}, {70000, 70009}}},
    {"ExactlyTheBoundStaysOpen", {65536, 10, 10}, {}, {{0, 65545}, {65546, 65555}}},
    {"RecordsWithoutPayloadRideAlong", {30000, 0, 1, 40000}, {}, {{0, 69999}}},
    {"AGapSplitsTheBatch", {100, 100}, {{1, kDataStart + 150}}, {{0, 99}, {150, 249}}},
    // Published bytes are never written again: a reader may be copying them.
    {"OverlapsAskOnlyForWhatIsMissing", {100, 100}, {{1, kDataStart + 50}}, {{0, 99}, {100, 149}}},
    {"OffsetsOutsideTheFileAreNeverAsked",
     {100, 100, 100, 100, 100},
     {{1, 0x7FFFFFF0u}, {2, 0xFFFFFFF0u}, {3, 5}, {4, kDataStart + 100}},
     {{0, 199}}},
};

class Batches : public DownloadWorkerTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batches, AreContiguousRangesOfJustOver64KiB) {
    const BatchCase& c = GetParam();
    Build(c.sizes);
    // Offsets are moved after Build, so the file's length still follows the unmoved layout.
    for (auto [record, offset] : c.offsets) records_[record].offset = offset;
    Start();
    WaitUntilComplete();
    std::vector<Range> expected;
    for (auto [first, last] : c.ranges) expected.emplace_back(kDataStart + first, kDataStart + last);
    EXPECT_EQ(source_->Requests(), expected);
    EXPECT_TRUE(PayloadsArrived());
    // Once everything has arrived, downloadedUpTo_ stands at the last record's time.
    EXPECT_EQ(downloadedUpTo_.load(), records_.back().time);
}

INSTANTIATE_TEST_SUITE_P(Download, Batches, ::testing::ValuesIn(kBatches));

TEST_F(DownloadWorkerTest, TheFirstBatchOfTheExampleLandsAtBufferOffsetZero) {
    Build({40000, 30000, 10000}, {0, 500, 900});
    gated_ = true;
    Start();
    // 10,368,004 + 70,000 − 1 = 10,438,003, the inclusive end of records 0 and 1 together.
    EXPECT_EQ(source_->WaitForRequests(1).at(0), Range(10'368'004, 10'438'003));
    source_->Permit();
    // The second request shows the first batch has been handled, so record 1's time, 500, is
    // reported and record 2 is still unfetched.
    source_->WaitForRequests(2);
    EXPECT_EQ(downloadedUpTo_.load(), 500u);
    EXPECT_TRUE(worker_->IsFetched(1));
    EXPECT_FALSE(worker_->IsFetched(2));
    uint8_t first = 0;
    ASSERT_TRUE(buffer_->Read(0, &first, 1));
    EXPECT_EQ(first, file_[kDataStart]);
    // Releases the held second request.
    source_->Permit();
}

TEST_F(DownloadWorkerTest, TheLeadIsAnnouncedOncePerResetAndOnlyPast3000Ms) {
    // Each 70,000-byte record is a batch of its own, so after batch k the downloaded time is
    // record k's time; with playTime_ at 0 the lead first exceeds 3,000 at batch 3 (3,001).
    Build({70000, 70000, 70000, 70000, 70000, 70000, 70000}, {0, 1000, 3000, 3001, 5000, 6000, 7000});
    gated_ = true;
    Start();
    // After batch k has been handled the worker asks for batch k + 1.
    auto handle = [&](size_t k) {
        source_->Permit();
        source_->WaitForRequests(k + 2);
    };
    for (size_t k = 0; k < 3; ++k) {
        handle(k);
        EXPECT_FALSE(event_.IsSet()) << k;  // 3,000 ms ahead is not more than 3,000
    }
    handle(3);
    EXPECT_TRUE(event_.IsSet());
    EXPECT_TRUE(bufferSignalled_.load());
    event_.Reset();
    handle(4);
    EXPECT_FALSE(event_.IsSet());  // announced already
    // The playback thread waits again: it resets the flag and the event.
    playTime_.store(2000);
    bufferSignalled_.store(false);
    handle(5);
    EXPECT_TRUE(event_.IsSet());
    source_->Permit();
}

// Once releaseWaiters_ is set, the event is set after every handled batch, not only once.
TEST_F(DownloadWorkerTest, AfterAStopEveryRequestReleasesTheWaiter) {
    Build({70000, 70000, 70000});
    gated_ = true;
    Start();
    source_->WaitForRequests(1);
    releaseWaiters_.store(true);
    for (size_t k = 0; k < 2; ++k) {
        source_->Permit();
        source_->WaitForRequests(k + 2);
        EXPECT_TRUE(event_.IsSet());
        event_.Reset();
    }
    source_->Permit();
}

TEST_F(DownloadWorkerTest, ASeekDownloadsFromTheKeyFrameOfTheSoughtRecord) {
    Build(std::vector<uint32_t>(30, 10000));
    // Key frames every ten records, so cursor 23 maps to record 20.
    keyFrameOf_ = [](size_t p) { return p - p % 10; };
    gated_ = true;
    Start();
    source_->WaitForRequests(1);  // records 0 to 6, held
    playCursor_.store(23);
    seeked_.store(true);
    source_->Permit();
    const auto requests = source_->WaitForRequests(2);
    EXPECT_EQ(requests[1].first, records_[20].offset);  // the key frame, not the cursor
    source_->Gate(false);
    WaitUntilComplete();
    // Then on to the end, and back for what the seek skipped; nothing twice.
    const auto at = [&](size_t first, size_t last) {
        return Range(records_[first].offset, records_[last].offset + records_[last].size - 1);
    };
    // 10,000-byte records make batches of seven (70,000 bytes). Records 0 to 6 are in flight at
    // the seek, then 20 to 26 and 27 to 29 are fetched from the key frame. After that the worker
    // returns to 7 to 13 and 14 to 19.
    const std::vector<Range> expected = {at(0, 6), at(20, 26), at(27, 29), at(7, 13), at(14, 19)};
    EXPECT_EQ(source_->Requests(), expected);
    EXPECT_TRUE(PayloadsArrived());
}

TEST_F(DownloadWorkerTest, AFailedOrShortBatchIsFetchedAgainAfterABackOff) {
    Build({40000, 30000});
    gated_ = true;
    Start();
    // The first reply is capped at 1,000 bytes and the second at 0: the retry asks only from byte
    // 1,000 on, and the empty reply makes it ask for the same range again.
    source_->Cap({1000, 0});
    const uint32_t before = platform::TickCount();
    source_->Permit();
    source_->WaitForRequests(2);
    EXPECT_FALSE(worker_->IsFetched(0));  // a short batch does not count
    // Nothing counts as downloaded while record 0 is incomplete.
    EXPECT_EQ(downloadedUpTo_.load(), 0u);
    source_->Permit();
    source_->WaitForRequests(3);
    EXPECT_FALSE(worker_->IsFetched(0));
    source_->Gate(false);
    WaitUntilComplete();
    const std::vector<Range> expected = {
        {kDataStart, kDataStart + 69999}, {kDataStart + 1000, kDataStart + 69999}, {kDataStart + 1000, kDataStart + 69999}};
    EXPECT_EQ(source_->Requests(), expected);
    EXPECT_TRUE(PayloadsArrived());
    // Record 1's time, 100, once both records have arrived.
    EXPECT_EQ(downloadedUpTo_.load(), 100u);
    // The tick clock must have advanced by at least kFirstRetryMs plus twice kFirstRetryMs, the
    // two back-offs the test requires in turn.
    EXPECT_GE(static_cast<uint32_t>(platform::TickCount() - before),
              DownloadWorker::kFirstRetryMs + 2 * DownloadWorker::kFirstRetryMs);
}

TEST_F(DownloadWorkerTest, StopIsPromptWhileARequestHangs) {
    Build({70000, 70000});
    gated_ = true;
    Start();
    source_->WaitForRequests(1);
    // The request is never answered: only the abort ends it.
    EXPECT_TRUE(testsupport::FinishesWithin(
        testsupport::kPromptLimit, [&] { worker_->Stop(); }, [&] { source_->Gate(false); }));
    // Stop leaves the event set, and the record whose request was never answered stays unfetched.
    EXPECT_TRUE(event_.IsSet());
    EXPECT_FALSE(worker_->IsFetched(0));
}

}  // namespace
