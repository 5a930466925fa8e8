#pragma once
// PreparedHead: the samples of a segment's head read ahead, on a reader of
// its own, before the segment's turn comes: its group of pictures is decoded
// while the segments before it are cut (CReader::PrepareHead).

#include <cstdint>
#include <memory>

#include "platform/media/wm_sync_reader.h"
#include "wmcutter/sample_read_ahead.h"

namespace wmcutter {

class PreparedHead {
public:
    // Starts reading `reader` (set up for the head, its range set) until
    // its owner takes the samples; the segment is [startMs, endMs).
    PreparedHead(std::unique_ptr<platform::WmSyncReader> reader, uint64_t startMs, uint64_t endMs,
                 uint16_t videoStreamNumber)
        : reader_(std::move(reader)), startMs_(startMs), endMs_(endMs),
          // The head's clean point is not known yet: the reading goes on
          // until the owner stops taking samples and lets this go.
          samples_(*reader_, videoStreamNumber, UINT64_MAX) {}

    bool IsFor(uint64_t startMs, uint64_t endMs) const { return startMs == startMs_ && endMs == endMs_; }
    SampleReadAhead& Samples() { return samples_; }

private:
    std::unique_ptr<platform::WmSyncReader> reader_;
    uint64_t startMs_;
    uint64_t endMs_;
    SampleReadAhead samples_;  // last: stops reading before the reader goes
};

}  // namespace wmcutter
