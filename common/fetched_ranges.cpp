/*
 * Keeps the downloaded ranges as a map from begin to end, guarded by one mutex. Add merges ranges,
 * Contains looks up the one range that could hold a query, and Missing walks the ranges that cross
 * a query and lists the gaps between them.
 */
#include "common/fetched_ranges.h"

#include <algorithm>

namespace common {

void FetchedRanges::Add(uint64_t begin, uint64_t end) {
    if (begin >= end) return;
    std::lock_guard lock(mutex_);
    // Swallow every range that overlaps or touches [begin, end).
    auto it = ranges_.upper_bound(begin);
    // Steps back to the range before begin when it reaches begin, so [0,10) followed by Add(10,20)
    // becomes a single [0,20).
    if (it != ranges_.begin() && std::prev(it)->second >= begin) --it;
    while (it != ranges_.end() && it->first <= end) {
        begin = std::min(begin, it->first);
        end = std::max(end, it->second);
        it = ranges_.erase(it);
    }
    ranges_.emplace(begin, end);
}

bool FetchedRanges::Contains(uint64_t begin, uint64_t end) const {
    if (begin >= end) return true;
    std::lock_guard lock(mutex_);
    auto it = ranges_.upper_bound(begin);
    if (it == ranges_.begin()) return false;
    --it;
    // Add merges touching ranges, so any fully fetched span lies in one entry; checking the entry
    // at or before begin is enough.
    return it->first <= begin && end <= it->second;
}

std::vector<std::pair<uint64_t, uint64_t>> FetchedRanges::Missing(uint64_t begin, uint64_t end) const {
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    std::lock_guard lock(mutex_);
    // Start from the range that holds or follows begin.
    auto it = ranges_.upper_bound(begin);
    if (it != ranges_.begin() && std::prev(it)->second > begin) --it;
    for (; begin < end && it != ranges_.end() && it->first < end; ++it) {
        if (it->first > begin) gaps.emplace_back(begin, it->first);
        begin = std::max(begin, it->second);
    }
    if (begin < end) gaps.emplace_back(begin, end);
    return gaps;
}

}  // namespace common
