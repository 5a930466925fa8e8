#include "common/fetched_ranges.h"

#include <algorithm>

namespace common {

void FetchedRanges::Add(uint64_t begin, uint64_t end) {
    if (begin >= end) return;
    std::lock_guard lock(mutex_);
    // Swallow every range that overlaps or touches [begin, end).
    auto it = ranges_.upper_bound(begin);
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
    return it->first <= begin && end <= it->second;
}

}  // namespace common
