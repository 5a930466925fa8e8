#pragma once
// CameraGraphs: the camera recorders as the control loop drives them
// (media_camera_graphs.h in the program, a fake in tests).

#include "recorder/capture_settings.h"

namespace recorder {

// The order in which the graphs are told.
enum class GraphOrder {
    LastFirst,  // the last recorder first (commands, stop, a lost connection)
    ListOrder,  // the first recorder first (a local capture failure)
};

// The camera recorders (one capture graph per camera entry).
class CameraGraphs {
public:
    virtual ~CameraGraphs() = default;
    // Sets up the recorders of `settings`' camera entries, replacing
    // UsedVideo and UsedAudio by what the devices found. False when a graph
    // cannot be built; may throw platform::TextError. Main thread, once.
    virtual bool Setup(CaptureSettings& settings) = 0;
    // Run or pause every graph, the last recorder first; results are not
    // looked at. Any thread (the worker thread stops them when it fails).
    virtual void Run() = 0;
    virtual void Pause() = 0;
    // Stops every graph in `order`. A stop finishes the camera files of the
    // run: graphs once stopped are never run or paused again, since that
    // would begin their files anew.
    virtual void Stop(GraphOrder order) = 0;
    // Releases every writer, in list order. Main thread, once, at the end.
    virtual void ReleaseWriters() = 0;
};

}  // namespace recorder
