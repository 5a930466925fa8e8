#pragma once
// What the recorder's control loop (control_loop.h) drives, as interfaces,
// so that tests put fakes in place of the thread queue, the tray
// controller's window, the camera graphs and the capture source.

#include "common/cap_base.h"
#include "recorder/capture_settings.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace recorder {

// The main thread's message queue. Main thread only.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Waits for the next message and stores its code. False for a quit
    // request (WM_QUIT; in the program also SIGTERM and SIGINT).
    virtual bool GetMessage(uint32_t& message) = 0;
};

// The tray controller's window, found at start. Any thread.
class TrayWindow {
public:
    virtual ~TrayWindow() = default;
    // Posts `message` (wParam and lParam 0); failures are not reported.
    virtual void Post(uint32_t message) = 0;
};

// The camera recorders (one capture graph per camera entry).
class CameraGraphs {
public:
    virtual ~CameraGraphs() = default;
    // Sets up the recorders of `settings`' camera entries, replacing
    // UsedVideo and UsedAudio by what the devices found. False when a graph
    // cannot be built; may throw platform::TextError. Main thread, once.
    virtual bool Setup(CaptureSettings& settings) = 0;
    // Run, pause or stop every graph, the last recorder first; results are
    // not looked at. Any thread (the capture thread stops them when it
    // fails).
    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Releases every writer, in list order. Main thread, once, at the end.
    virtual void ReleaseWriters() = 0;
};

// A local capture source and the screen size its grabs can fill: the
// capture buffer and the frame buffer are sized from it.
struct CaptureSource {
    std::unique_ptr<common::CapBase> source;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// Makes the run's local capture source from the settings. An empty source
// fails the start; a source that cannot be constructed throws
// platform::TextError with the text to show.
using CaptureSourceFactory = std::function<CaptureSource(const CaptureSettings&)>;

}  // namespace recorder
