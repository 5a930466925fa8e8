#pragma once
// FetchedRanges: the byte ranges of a recording that have been downloaded
// into its DownloadBuffer. The download thread adds a range once all of its
// bytes are written; other threads ask whether a payload lies wholly inside
// what has arrived. The lock also orders the buffer: bytes written before Add
// are visible to a thread that then sees Contains return true.

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace common {

class FetchedRanges {
public:
    // Marks [begin, end) as fetched; touching ranges merge.
    void Add(uint64_t begin, uint64_t end);
    // True when every byte of [begin, end) has been fetched (always for an
    // empty range).
    bool Contains(uint64_t begin, uint64_t end) const;
    // The parts of [begin, end) not fetched yet, in order, as [begin, end)
    // pairs; empty when all of it has been.
    std::vector<std::pair<uint64_t, uint64_t>> Missing(uint64_t begin, uint64_t end) const;

private:
    mutable std::mutex mutex_;
    std::map<uint64_t, uint64_t> ranges_;  // begin -> end; disjoint, never touching
};

}  // namespace common
