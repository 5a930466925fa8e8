#pragma once
// The time line of a capture graph.
//
// GraphClock gives the graph's stream time: milliseconds of running since
// the graph left the stopped state, with every paused span left out, read
// from the installed tick (platform::TickCount, 32-bit, wrapping). Each
// pause and each resume starts a new epoch, so that the capture threads can
// tell that a span of running has begun. Safe from any thread.
//
// SpanRebaser places one stream's frames on that time line: the first
// frame of a running span goes to the stream time at which it arrives
// (never before the stream's previous frame), and later frames of the span
// keep the spacing of the device's own time stamps. One capture thread
// owns each rebaser.

#include <cstdint>
#include <mutex>
#include <optional>

namespace platform {

class GraphClock {
public:
    struct Snapshot {
        bool running = false;
        uint64_t epoch = 0;
        int64_t streamMs = 0;
    };

    // A new time line at stream time 0, running or paused.
    void Start(uint32_t now, bool running);
    // No effect when already paused, or resumed.
    void Pause(uint32_t now);
    void Resume(uint32_t now);
    Snapshot Read(uint32_t now) const;

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    uint64_t epoch_ = 0;
    uint32_t spanStart_ = 0;    // tick at which the current running span began
    int64_t beforeSpan_ = 0;    // stream time run before the current span
};

class SpanRebaser {
public:
    // The time of a frame on the file's time line, in milliseconds.
    // `epoch` and `streamMs` come from the graph clock when the frame
    // arrived; `deviceMs` is the device's time stamp, if it has one. The
    // result is always later than the previous result.
    int64_t Map(uint64_t epoch, std::optional<int64_t> deviceMs, int64_t streamMs);

private:
    std::optional<uint64_t> epoch_;
    int64_t base_ = 0;
    int64_t deviceBase_ = 0;
    int64_t last_ = -1;
};

}  // namespace platform
