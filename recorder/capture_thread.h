#pragma once
// CaptureThread: the worker of a local recording run. It grabs what changed
// on the capture source, stamps it with the recording clock, JPEG-encodes it
// and appends it to the recording, at most `framecount` times a second,
// until the control loop clears `started`; then it takes one last full
// grab. The first grab after a pause is forced full.
//
// A grab error, or a frame that the recording cannot take, ends the run
// from this thread: `onFailure` (the control loop's) stops the camera
// graphs and the clock, finalises the recording and tells the tray
// controller; the thread then ends.
//
// Ownership: the thread owns the source and deletes it when it ends; the
// capture buffer and the frame buffer are its own, allocated once per run
// from the size of the source's largest picture. Everything in CaptureContext outlives the
// thread. The owner joins it (Join or the destructor).

#include "common/cap_base.h"
#include "common/jpeg_lib.h"
#include "common/pausable_clock.h"
#include "recorder/capture_source.h"
#include "recorder/screen_recording.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace recorder {

struct CaptureContext {
    common::PausableClock& clock;
    const std::atomic<bool>& started;  // the thread loops while it is set
    common::JpegLib& jpeg;
    ScreenRecording& recording;
    std::function<void()> onFailure;   // called on this thread after a grab or append failure
    int32_t framecount = 5;            // frames a second, > 0
};

class CaptureThread {
public:
    static constexpr uint32_t kClockPollMs = 10;
    static constexpr uint32_t kPausePollMs = 100;
    // A rectangle whose left edge lies this far right of its right edge is
    // dropped.
    static constexpr int32_t kInvertedLimit = 3000;

    // Starts the thread on `source`.
    CaptureThread(CaptureContext context, CaptureSource source);
    ~CaptureThread();  // joins
    CaptureThread(const CaptureThread&) = delete;
    CaptureThread& operator=(const CaptureThread&) = delete;

    // Waits, without a time limit, until the thread has ended.
    void Join();

private:
    void Run();
    // False when the recording did not take the frame.
    bool EncodeAndAppend();
    // The failure path: onFailure, then the source goes.
    void Fail();

    CaptureContext context_;
    std::unique_ptr<common::CapBase> source_;
    std::vector<uint8_t> captureBuffer_;  // the grab destination, the source's largest picture
    std::vector<uint8_t> frameData_;      // the JPEG payload of the record being built
    common::tagINDEX frame_;
    std::thread thread_;
};

}  // namespace recorder
