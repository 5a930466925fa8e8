#pragma once
// MediaCameraGraphs: the camera recorders of the program (camera_recorder.h),
// one capture graph per camera entry of the settings.

#include "recorder/camera_recorder.h"
#include "recorder/camera_graphs.h"

#include <mutex>
#include <vector>

namespace recorder {

class MediaCameraGraphs : public CameraGraphs {
public:
    // SetupCameraRecorders: for each camera entry in order, a graph is
    // created, its devices selected and the graph built; the first failure
    // ends the set-up (the failing recorder's writer is released, those set
    // up before stay). With only the microphone recorded the set-up stops
    // after the first entry. No entries: true, nothing set up.
    bool Setup(CaptureSettings& settings) override;
    void Run() override;
    void Pause() override;
    void Stop(GraphOrder order) override;
    void ReleaseWriters() override;

    const std::vector<CameraRecorder>& Recorders() const { return recorders_; }

private:
    std::vector<CameraRecorder> recorders_;
    // One command at a time, so that a run or pause can never follow a stop
    // that another thread made.
    std::mutex mutex_;
    bool stopped_ = false;
};

}  // namespace recorder
