#pragma once
// SampleTable: every sample of a Windows Media file in file order, as one
// scan of the file at open found them. The reader positions itself by it
// (the demuxer's own seeking is approximate) and checks each sample it
// delivers against it. Plain data; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct SampleEntry {
    int streamIndex = 0;        // the demuxer's stream index
    uint16_t streamNumber = 0;  // the file's stream number
    uint64_t time = 0;          // 100-ns units
    uint64_t duration = 0;      // 100-ns units: to the stream's next sample
    bool key = false;
    uint32_t size = 0;          // bytes
    int64_t position = 0;       // the data packet in which the sample starts
};

class SampleTable {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Appends the next sample of the scan (its duration is set by Finish).
    void Add(const SampleEntry& entry);
    // Moves every sample of the scan `by` earlier; none may lie before it.
    void MoveEarlier(uint64_t by);
    // Ends the scan of a file with `streamCount` streams: each sample lasts
    // to its stream's next one (0 when that is not later), the last one the
    // stream's mean sample time until SetLastDuration says otherwise.
    void Finish(int streamCount);

    const std::vector<SampleEntry>& Entries() const { return entries_; }
    size_t Size() const { return entries_.size(); }
    const SampleEntry& operator[](size_t index) const { return entries_[index]; }

    // The mean distance between the stream's samples (100 ns); 0 with
    // fewer than two samples or no time between them.
    uint64_t MeanSampleTime(int streamIndex) const;
    // The stream's bytes a second over its span (bits/s); 0 without span.
    uint32_t BitRate(int streamIndex) const;
    // Where the latest sample of any stream ends (time plus duration, 100
    // ns); 0 for an empty table.
    uint64_t End() const;
    // Sets the duration of the stream's last sample.
    void SetLastDuration(int streamIndex, uint64_t duration);
    // The stream's last sample, or kNone.
    size_t LastOf(int streamIndex) const;

    // In file order: the last key sample of the stream at or before `time`,
    // and the first sample at or after it; kNone when there is none.
    size_t LastKeyAtOrBefore(int streamIndex, uint64_t time) const;
    size_t FirstAtOrAfter(int streamIndex, uint64_t time) const;
    size_t FirstOf(int streamIndex) const;
    // The last key sample of the stream whose entry is `index` or before.
    size_t LastKeyUpTo(int streamIndex, size_t index) const;

    // The first entry at or after `from` that a delivered sample with these
    // fields is; kNone when the scan saw no such sample.
    size_t Find(const SampleEntry& delivered, size_t from) const;

private:
    std::vector<SampleEntry> entries_;
    std::vector<std::vector<uint32_t>> byStream_;  // entry indices per stream
    std::vector<uint32_t> byPosition_;             // entry indices sorted for Find
};

}  // namespace platform
