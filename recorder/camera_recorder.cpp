/*
 * Sets up and drives the capture graphs of the camera recorders. CreateCaptureGraph gives a
 * recorder its builder and graph. SelectCaptureDevices binds the devices and narrows the settings'
 * UsedVideo and UsedAudio. BuildCameraGraph then picks the mode from those narrowed flags,
 * configures the writer's profile and renders the bound streams, so it must follow the selection.
 * Run, pause and stop go through ForEachControl, which calls one graph member function on every
 * recorder that has a media control.
 */
#include "recorder/camera_recorder.h"

#include <algorithm>

#include "platform/base/debug_output.h"
#include "platform/media/wm_profile_manager.h"
#include "recorder/camera_profile.h"

namespace recorder {

using platform::MediaKind;
using platform::MediaSucceeded;
using platform::WmProfile;

namespace {

constexpr uint32_t kSystemProfileVersion = 0x90000;
constexpr int64_t kKeyFrameSpacing = 200'000'000;  // 20 s in 100-ns units

// Key-frame spacing and the entry's size on a video stream of the profile.
bool SizeVideoStream(WmProfile& profile, size_t index, const CameraEntry& entry) {
    // Fails without touching the profile when the index is past its streams or that stream is not
    // video.
    if (index >= profile.streams.size() || !profile.streams[index].mediaType.Video()) return false;
    // The stream's settings are copied, changed and written back through ReconfigStream; both that
    // call and SetMediaType must succeed.
    platform::WmStreamConfig stream = profile.streams[index];
    stream.maxKeyFrameSpacing = kKeyFrameSpacing;
    platform::WmMediaType type = stream.mediaType;
    platform::VideoInfoHeader& info = *type.Video();
    info.bmiHeader.width = entry.width;
    info.bmiHeader.height = entry.height;
    info.source.right = info.target.right = entry.width;
    info.source.bottom = info.target.bottom = entry.height;
    return MediaSucceeded(stream.SetMediaType(type)) && MediaSucceeded(profile.ReconfigStream(stream));
}

// Camera-only mode captures at the entry's size when the camera offers it.
void SelectCaptureFormat(platform::CaptureGraphBuilder& builder, const CameraEntry& entry) {
    std::vector<platform::VideoCapability> capabilities;
    if (!builder.FindVideoStreamConfig(capabilities)) return;  // keeps its current format
    // The first capability that fits the entry's size is used; when none fits, the camera keeps
    // its current format.
    for (const platform::VideoCapability& capability : capabilities) {
        if (capability.Fits(entry.width, entry.height)) {
            builder.SetVideoFormat(capability, entry.width, entry.height);
            return;
        }
    }
}

void ForEachControl(const std::vector<CameraRecorder>& recorders,
                    platform::MediaResult (platform::CaptureGraph::*command)(), GraphOrder order) {
    const auto apply = [command](const CameraRecorder& recorder) {
        // A recorder with no media control is passed over, and the command's result is dropped.
        if (recorder.mediaControl) ((*recorder.mediaControl).*command)();
    };
    if (order == GraphOrder::ListOrder) {
        std::for_each(recorders.begin(), recorders.end(), apply);
    } else {
        // LastFirst walks the list backwards: with three recorders, the third graph is told first
        // and the first last.
        std::for_each(recorders.rbegin(), recorders.rend(), apply);
    }
}

}  // namespace

CameraMode CameraModeFor(bool usedVideo, bool usedAudio) {
    if (usedVideo) return usedAudio ? CameraMode::CameraAndMicrophone : CameraMode::CameraOnly;
    return usedAudio ? CameraMode::MicrophoneOnly : CameraMode::Nothing;
}

std::string CameraFileName(const std::string& cameraBasePath, int32_t deviceIndex) {
    // No separator is added: base "/rec/Camera" and index 2 give "/rec/Camera2.wmv".
    return cameraBasePath + std::to_string(deviceIndex) + ".wmv";
}

void CameraRecorder::ReleaseWriter() { writer.reset(); }

platform::MediaResult CreateCaptureGraph(std::shared_ptr<platform::CaptureGraph>* graph,
                                         std::shared_ptr<platform::CaptureGraphBuilder>* builder) {
    // Both out-parameters are needed; when either is missing, neither is written.
    if (!graph || !builder) return platform::kMediaPointer;
    auto newBuilder = std::make_shared<platform::CaptureGraphBuilder>();
    auto newGraph = std::make_shared<platform::CaptureGraph>();
    newBuilder->SetFiltergraph(newGraph);
    *graph = std::move(newGraph);
    *builder = std::move(newBuilder);
    return platform::kMediaOk;
}

void SelectCaptureDevices(CameraRecorder& recorder, int32_t deviceIndex, CaptureSettings& settings) {
    if (!settings.UsedVideo && !settings.UsedAudio) return;
    platform::MediaDeviceEnumerator& enumerator = platform::SystemDeviceEnumerator();

    if (settings.UsedVideo) {
        const std::vector<platform::MediaDevice> cameras = enumerator.VideoInputDevices();
        // An index outside the enumerated cameras, negative ones included, binds no camera and
        // adds no filter.
        if (deviceIndex >= 0 && static_cast<size_t>(deviceIndex) < cameras.size()) {
            recorder.videoSource = cameras[deviceIndex];
            recorder.graph->AddSourceFilter(*recorder.videoSource, "Video Capture");
        }
        // A missing camera clears UsedVideo in the settings, which later moves BuildCameraGraph to
        // microphone-only or nothing mode.
        settings.UsedVideo = recorder.videoSource.has_value();
    }
    if (settings.UsedAudio) {
        const std::vector<platform::MediaDevice> microphones = enumerator.AudioInputDevices();
        const int32_t audioIndex = settings.AudioIndex;
        if (audioIndex >= 0 && static_cast<size_t>(audioIndex) < microphones.size()) {
            recorder.audioSource = microphones[audioIndex];
            // The bound microphone's name goes to the debug output.
            platform::DebugOutput(recorder.audioSource->friendlyName);
        }
        settings.UsedAudio = recorder.audioSource.has_value();
        // Unlike the camera, the microphone filter is added after the flag is rewritten, and only
        // when a device was found.
        if (recorder.audioSource) recorder.graph->AddSourceFilter(*recorder.audioSource, "Audio Capture");
    }
    // This is set whenever either flag was on at entry, even if no device was bound, so such a
    // graph is still run, paused and stopped.
    recorder.mediaControl = recorder.graph;
}

bool BuildCameraGraph(CameraRecorder& recorder, const CaptureSettings& settings) {
    // The writer is created and added in every mode, Nothing included, before any profile step can
    // fail.
    recorder.writer = std::make_shared<platform::AsfWriter>();
    recorder.writer->SetFileName(CameraFileName(settings.cameraBasePath, recorder.deviceIndex));
    recorder.graph->AddWriter(recorder.writer, "asf writer");

    platform::WmProfileManager manager;
    // The system profile version is set before either LoadProfileByID call below.
    manager.SetSystemProfileVersion(kSystemProfileVersion);
    const bool usedVideo = settings.UsedVideo;
    const bool usedAudio = settings.UsedAudio;
    // A negative or too large entry index, once converted to size_t, is at or past the list size
    // and falls back to an entry with the recorder's device index first and zeros after.
    const CameraEntry entry = static_cast<size_t>(recorder.entryIndex) < settings.cameraEntries.size()
                                  ? settings.cameraEntries[recorder.entryIndex]
                                  : CameraEntry{recorder.deviceIndex, 0, 0, 0};

    WmProfile profile;
    switch (CameraModeFor(usedVideo, usedAudio)) {
        case CameraMode::MicrophoneOnly:
            if (!MediaSucceeded(manager.LoadProfileByID(platform::kWmProfileV80_288StereoAudio, profile))) return false;
            // Only microphone-only mode turns indexing off on the writer.
            recorder.writer->SetIndexMode(false);
            recorder.writer->ConfigureFilterUsingProfile(profile);
            break;
        case CameraMode::CameraAndMicrophone: {
            // The table has no values for other qualities: the set-up fails
            // as it does in camera-only mode.
            const auto audio = CameraAudioParams(entry.quality);
            const auto video = CameraVideoParams(entry.quality, entry.width, entry.height);
            if (!audio || !video) return false;
            // One video stream and no script stream: the audio is streams[0] and the video
            // streams[1], which SizeVideoStream then resizes.
            if (!MediaSucceeded(CreateCustomProfile(&*audio, std::nullopt, 1, &*video, &profile))) return false;
            if (!SizeVideoStream(profile, 1, entry)) return false;
            recorder.writer->ConfigureFilterUsingProfile(profile);
            break;
        }
        case CameraMode::CameraOnly: {
            // Qualities 0 to 4 have a profile here; any other quality fails the set-up.
            const auto id = CameraOnlyProfileId(entry.quality);
            if (!id || !MediaSucceeded(manager.LoadProfileByID(*id, profile))) return false;
            // The camera format is chosen before the profile's stream is sized, and a camera with
            // no fitting format still goes on.
            SelectCaptureFormat(*recorder.builder, entry);
            if (!SizeVideoStream(profile, 0, entry)) return false;
            recorder.writer->ConfigureFilterUsingProfile(profile);
            break;
        }
        case CameraMode::Nothing:
            // No profile is loaded and the writer is left unconfigured; with both flags off no
            // stream is rendered below, and the set-up succeeds.
            break;
    }

    // Rendering uses the narrowed flags, so only bound devices are connected, video before audio.
    if (usedVideo && !MediaSucceeded(recorder.builder->RenderStream(MediaKind::Video))) return false;
    if (usedAudio && !MediaSucceeded(recorder.builder->RenderStream(MediaKind::Audio))) return false;
    return true;
}

void RunCameraGraphs(const std::vector<CameraRecorder>& recorders) {
    // Run and pause go last recorder first.
    ForEachControl(recorders, &platform::CaptureGraph::Run, GraphOrder::LastFirst);
}

void PauseCameraGraphs(const std::vector<CameraRecorder>& recorders) {
    ForEachControl(recorders, &platform::CaptureGraph::Pause, GraphOrder::LastFirst);
}

void StopCameraGraphs(const std::vector<CameraRecorder>& recorders, GraphOrder order) {
    ForEachControl(recorders, &platform::CaptureGraph::Stop, order);
}

}  // namespace recorder
