/*
 * Collects samples in file order and builds two indices over them to answer timing and lookup
 * questions. Callers Add every sample of the scan, may call MoveEarlier, then call Finish, which
 * fills byStream_ and byPosition_ and sets each duration. Before Finish the indices are empty, so
 * every per-stream query returns 0 or kNone and Find finds nothing. Entries are named by their
 * index in entries_, and each byStream_ list holds those indices in ascending, file order.
 */
#include "platform/media/sample_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace platform {
namespace {

// The fields Find compares; duration, key and streamNumber are left out, so a delivered sample
// matches without them.
auto Key(const SampleEntry& entry) {
    return std::make_tuple(entry.position, entry.streamIndex, entry.time, entry.size);
}

}  // namespace

void SampleTable::Add(const SampleEntry& entry) { entries_.push_back(entry); }

void SampleTable::MoveEarlier(uint64_t by) {
    // Unsigned subtraction: every entry's time must be at least `by`, or it wraps to a huge value.
    for (SampleEntry& entry : entries_) entry.time -= by;
}

void SampleTable::Finish(int streamCount) {
    // Samples with a stream index outside 0 to streamCount - 1 stay in entries_ but join no stream
    // list, so per-stream queries never see them.
    byStream_.assign(static_cast<size_t>(std::max(streamCount, 0)), {});
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        const int stream = entries_[i].streamIndex;
        if (stream >= 0 && stream < streamCount) byStream_[static_cast<size_t>(stream)].push_back(i);
    }
    for (size_t stream = 0; stream < byStream_.size(); ++stream) {
        const std::vector<uint32_t>& list = byStream_[stream];
        for (size_t k = 0; k + 1 < list.size(); ++k) {
            SampleEntry& entry = entries_[list[k]];
            const uint64_t next = entries_[list[k + 1]].time;
            // Example: stream times 0, 333, 333, 700 give durations 333, 0, 367, and line below
            // then gives the last one the mean (700 - 0) / 3 = 233.
            entry.duration = next > entry.time ? next - entry.time : 0;
        }
        // MeanSampleTime reads byStream_, so this must come after the loop that fills it.
        if (!list.empty()) entries_[list.back()].duration = MeanSampleTime(static_cast<int>(stream));
    }
    byPosition_.resize(entries_.size());
    for (uint32_t i = 0; i < entries_.size(); ++i) byPosition_[i] = i;
    // Ties on every key field fall back to the entry index, so equal samples stay in file order,
    // which lets Find return the first one at or after `from`.
    std::sort(byPosition_.begin(), byPosition_.end(), [this](uint32_t a, uint32_t b) {
        return std::make_tuple(Key(entries_[a]), a) < std::make_tuple(Key(entries_[b]), b);
    });
}

uint64_t SampleTable::MeanSampleTime(int streamIndex) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return 0;
    const std::vector<uint32_t>& list = byStream_[static_cast<size_t>(streamIndex)];
    if (list.size() < 2) return 0;
    const uint64_t first = entries_[list.front()].time;
    const uint64_t last = entries_[list.back()].time;
    // Example: times 0, 400, 800, 1200 give (1200 - 0) / 3 = 400.
    return last > first ? (last - first) / (list.size() - 1) : 0;
}

uint32_t SampleTable::BitRate(int streamIndex) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return 0;
    const std::vector<uint32_t>& list = byStream_[static_cast<size_t>(streamIndex)];
    if (list.empty()) return 0;
    const SampleEntry& first = entries_[list.front()];
    const SampleEntry& last = entries_[list.back()];
    const uint64_t end = last.time + last.duration;
    if (end <= first.time) return 0;
    double bytes = 0;
    for (uint32_t index : list) bytes += entries_[index].size;
    // The span runs from the first sample's time to the end of the last one. Example: ten
    // 1000-byte samples over 10,000,000 units (one second) give 80000 bits/s.
    const double rate = std::round(bytes * 8 * 1e7 / static_cast<double>(end - first.time));
    return rate >= std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(rate);
}

uint64_t SampleTable::End() const {
    uint64_t end = 0;
    for (const SampleEntry& entry : entries_) {
        // Saturating: a damaged file's times may lie anywhere.
        const uint64_t last = entry.duration > UINT64_MAX - entry.time ? UINT64_MAX : entry.time + entry.duration;
        end = std::max(end, last);
    }
    return end;
}

void SampleTable::SetLastDuration(int streamIndex, uint64_t duration) {
    if (const size_t last = LastOf(streamIndex); last != kNone) entries_[last].duration = duration;
}

size_t SampleTable::LastOf(int streamIndex) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return kNone;
    const std::vector<uint32_t>& list = byStream_[static_cast<size_t>(streamIndex)];
    return list.empty() ? kNone : list.back();
}

size_t SampleTable::FirstOf(int streamIndex) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return kNone;
    const std::vector<uint32_t>& list = byStream_[static_cast<size_t>(streamIndex)];
    return list.empty() ? kNone : list.front();
}

size_t SampleTable::LastKeyAtOrBefore(int streamIndex, uint64_t time) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return kNone;
    size_t found = kNone;
    for (uint32_t index : byStream_[static_cast<size_t>(streamIndex)]) {
        // The scan does not stop at a later time because file order need not be time order; the
        // result is the last matching key sample in file order.
        if (entries_[index].key && entries_[index].time <= time) found = index;
    }
    return found;
}

size_t SampleTable::LastKeyUpTo(int streamIndex, size_t index) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return kNone;
    size_t found = kNone;
    for (uint32_t entry : byStream_[static_cast<size_t>(streamIndex)]) {
        // The list is in ascending entry order, so the first index past `index` ends the search.
        if (entry > index) break;
        if (entries_[entry].key) found = entry;
    }
    return found;
}

size_t SampleTable::FirstAtOrAfter(int streamIndex, uint64_t time) const {
    if (streamIndex < 0 || static_cast<size_t>(streamIndex) >= byStream_.size()) return kNone;
    for (uint32_t index : byStream_[static_cast<size_t>(streamIndex)]) {
        // First in file order whose time reaches `time`, which need not be the earliest such time.
        if (entries_[index].time >= time) return index;
    }
    return kNone;
}

size_t SampleTable::Find(const SampleEntry& delivered, size_t from) const {
    // Entries with equal fields sit together in byPosition_, in file order.
    const auto key = Key(delivered);
    // The search needs the same key order as Finish's sort; the index tie-break there keeps equal
    // keys adjacent and in file order for the loop below.
    auto it = std::lower_bound(byPosition_.begin(), byPosition_.end(), key,
                               [this](uint32_t index, const auto& k) { return Key(entries_[index]) < k; });
    for (; it != byPosition_.end() && Key(entries_[*it]) == key; ++it) {
        if (*it >= from) return *it;
    }
    return kNone;
}

}  // namespace platform
