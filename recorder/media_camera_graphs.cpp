/*
 * Builds one camera recorder per settings entry and keeps those that set up. A mutex and a stopped
 * flag make Run and Pause do nothing once Stop has run.
 */
#include "recorder/media_camera_graphs.h"

namespace recorder {

bool MediaCameraGraphs::Setup(CaptureSettings& settings) {
    for (size_t i = 0; i < settings.cameraEntries.size(); ++i) {
        const int32_t deviceIndex = settings.cameraEntries[i].deviceIndex;
        CameraRecorder recorder(deviceIndex, static_cast<int32_t>(i));
        if (!platform::MediaSucceeded(CreateCaptureGraph(&recorder.graph, &recorder.builder))) return false;
        SelectCaptureDevices(recorder, deviceIndex, settings);
        if (!BuildCameraGraph(recorder, settings)) {
            // The failing recorder is never stored, so ReleaseWriters would not reach its writer
            // later.
            recorder.ReleaseWriter();
            return false;
        }
        recorders_.push_back(std::move(recorder));
        // Checked after the push, so the first entry is kept before the loop ends.
        if (settings.UsedAudio && !settings.UsedVideo) break;
    }
    return true;
}

void MediaCameraGraphs::Run() {
    std::lock_guard lock(mutex_);
    if (!stopped_) RunCameraGraphs(recorders_);
}

void MediaCameraGraphs::Pause() {
    std::lock_guard lock(mutex_);
    if (!stopped_) PauseCameraGraphs(recorders_);
}

void MediaCameraGraphs::Stop(GraphOrder order) {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    StopCameraGraphs(recorders_, order);
}

// Takes no lock, unlike Run, Pause and Stop.
void MediaCameraGraphs::ReleaseWriters() {
    for (CameraRecorder& recorder : recorders_) recorder.ReleaseWriter();
}

}  // namespace recorder
