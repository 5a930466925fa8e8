#pragma once
// SampleReadAhead: reads a WmSyncReader's samples on a thread of its own, a
// few samples ahead of the caller, so that the reader's decoding runs beside
// what the caller does with them. The head re-encode uses it: FFmpeg's WMV
// decoder and encoder each run on one thread, and decoding a head's group of
// pictures and encoding the head take most of a cut's time.
//
// Reading stops after the first sample of stream `stopStream` at or after
// `stopTime` (100 ns), at the end of the reader's range or at its first
// failure. The samples come out in the reader's order, exactly as reading
// the reader directly up to that sample would give them.
//
// Threads: the object is used from one thread. While it lives, the reader
// belongs to its reading thread: nothing else may call the reader. The
// destructor lets the reader finish the sample it is reading, stops and
// joins the thread; the reader may then be used again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/media/media_result.h"
#include "platform/media/wm_sample.h"
#include "platform/media/wm_sync_reader.h"

namespace wmcutter {

class SampleReadAhead {
public:
    // Samples read but not yet taken, at most: enough to cover the
    // unevenness of decoding and encoding single pictures while keeping
    // only a few decoded pictures in memory.
    static constexpr size_t kDepth = 4;

    // Starts reading `reader` from where its range stands.
    SampleReadAhead(platform::WmSyncReader& reader, uint16_t stopStream, uint64_t stopTime);
    ~SampleReadAhead();
    SampleReadAhead(const SampleReadAhead&) = delete;
    SampleReadAhead& operator=(const SampleReadAhead&) = delete;

    // Waits for the reader's next sample and gives it with kMediaOk. After
    // the last one, what ended the reading: kMediaNoMoreSamples at the end
    // of the range or after the stop sample, else the reader's failure. An
    // exception the reader threw comes out here, in its place.
    platform::MediaResult Next(platform::WmSample& sample);

private:
    void Read();
    // Waits for room; false when the owner is going.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock);

    platform::WmSyncReader& reader_;
    const uint16_t stopStream_;
    const uint64_t stopTime_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<platform::WmSample> ready_;
    bool ended_ = false;  // the reading thread has read its last sample
    platform::MediaResult end_ = platform::kMediaNoMoreSamples;
    std::exception_ptr thrown_;
    bool stopping_ = false;  // the owner is going

    std::thread thread_;  // last: starts once everything it uses is set up
};

}  // namespace wmcutter
