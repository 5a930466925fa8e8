/*
 * Checks that no span starts after its end, then sorts a copy by start and then by end, and folds
 * each span into the last kept one when it starts no more than one millisecond after that one
 * ends. The caller's vector is replaced only when every span passed the check.
 */
#include "common/cut_span.h"

#include <algorithm>

namespace common {

bool NormaliseCutSpans(std::vector<CutSpan>& spans, std::string& reason) {
    for (const CutSpan& span : spans) {
        if (span.start > span.end) {
            reason = "span " + std::to_string(span.start) + "-" + std::to_string(span.end) + " starts after its end";
            return false;
        }
    }
    std::vector<CutSpan> sorted = spans;
    std::sort(sorted.begin(), sorted.end(), [](const CutSpan& a, const CutSpan& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<CutSpan> merged;
    // Example: sorted {10,20}, {21,30}, {40,45} gives {10,30}, {40,45}, because 21 is at most 20 +
    // 1 and 40 is not.
    for (const CutSpan& span : sorted) {
        // In 64 bits: a span may end at the last millisecond there is.
        if (!merged.empty() && span.start <= uint64_t{merged.back().end} + 1) {
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    spans = std::move(merged);
    return true;
}

}  // namespace common
