#include "recorder/media_camera_graphs.h"

namespace recorder {

bool MediaCameraGraphs::Setup(CaptureSettings& settings) {
    for (size_t i = 0; i < settings.cameraEntries.size(); ++i) {
        const int32_t deviceIndex = settings.cameraEntries[i].deviceIndex;
        CameraRecorder recorder(deviceIndex, static_cast<int32_t>(i));
        if (!platform::MediaSucceeded(CreateCaptureGraph(&recorder.graph, &recorder.builder))) return false;
        SelectCaptureDevices(recorder, deviceIndex, settings);
        if (!BuildCameraGraph(recorder, settings)) {
            recorder.ReleaseWriter();
            return false;
        }
        recorders_.push_back(std::move(recorder));
        if (settings.UsedAudio && !settings.UsedVideo) break;
    }
    return true;
}

void MediaCameraGraphs::ReleaseWriters() {
    for (CameraRecorder& recorder : recorders_) recorder.ReleaseWriter();
}

}  // namespace recorder
