#pragma once
// What a recording cut is given and what it reports: the time spans to
// remove, and the outcome.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace common {

// A span of recording time in milliseconds, both ends included.
struct CutSpan {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const CutSpan&) const = default;
};

// What RecordingFile::Cut did, or why it did not.
struct CutReport {
    std::string reason;     // why the cut was refused or failed; empty on success
    size_t recordsIn = 0;   // records listed in the source
    size_t recordsOut = 0;  // records written to the output
    size_t seams = 0;       // full frames composed
};

// Puts `spans` in order of their starts and merges every two that overlap or
// touch (the next starts at most one millisecond after one ends), so that
// every span starts after the end of the one before it: each record then
// lies in one span at most, and a span's new start (its start less the
// lengths of the spans before it) cannot fall below 0. False, with `spans`
// unchanged and `reason` set, when a span starts after its end.
bool NormaliseCutSpans(std::vector<CutSpan>& spans, std::string& reason);

}  // namespace common
