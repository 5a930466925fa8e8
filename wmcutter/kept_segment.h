#pragma once
// KeptSegment: one span of the source that the cutter keeps, in source time.

#include <cstdint>

namespace wmcutter {

struct KeptSegment {
    uint32_t start = 0;  // ms
    uint32_t end = 0;    // ms; a segment whose start is not before its end is skipped
    bool operator==(const KeptSegment&) const = default;
};

}  // namespace wmcutter
