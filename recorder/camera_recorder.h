#pragma once
// Camera and microphone recording: one CameraRecorder per camera entry of
// the settings, each with its own capture graph writing
// <camera base path><device index>.wmv.
//
// Mode of a graph, from UsedVideo and UsedAudio as the device selection
// leaves them:
//   camera and microphone  custom profile (camera_profile.h, by quality 0-3)
//   camera only            system profile by quality (0-4)
//   microphone only        system profile "WMProfile_V80_288StereoAudio"
//   nothing bound          no profile; the graph is never run
//
// Threads: the set-up runs on the main thread. RunCameraGraphs,
// PauseCameraGraphs and StopCameraGraphs may be called from any thread
// (the capture thread stops the graphs on failure while the main thread
// may pause them); the graphs take their control calls one at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/asf_writer.h"
#include "platform/media/capture_graph.h"
#include "platform/media/capture_graph_builder.h"
#include "platform/media/media_device.h"
#include "platform/media/media_result.h"
#include "recorder/camera_graphs.h"
#include "recorder/capture_settings.h"

namespace recorder {

enum class CameraMode { CameraAndMicrophone, CameraOnly, MicrophoneOnly, Nothing };

CameraMode CameraModeFor(bool usedVideo, bool usedAudio);

// "<camera base path><decimal device index>.wmv".
std::string CameraFileName(const std::string& cameraBasePath, int32_t deviceIndex);

// One set-up camera entry, kept by value: copies share the platform objects.
struct CameraRecorder {
    CameraRecorder(int32_t deviceIndex, int32_t entryIndex) : deviceIndex(deviceIndex), entryIndex(entryIndex) {}

    std::shared_ptr<platform::CaptureGraphBuilder> builder;
    std::shared_ptr<platform::CaptureGraph> graph;
    std::optional<platform::MediaDevice> videoSource;  // none when no camera was bound
    std::optional<platform::MediaDevice> audioSource;  // none when no microphone was bound
    std::shared_ptr<platform::AsfWriter> writer;
    // Runs, pauses and stops the graph; none when nothing was bound.
    std::shared_ptr<platform::CaptureGraph> mediaControl;
    int32_t deviceIndex = 0;  // the camera entry's device index
    int32_t entryIndex = 0;   // position of the entry in the settings' list

    // Releases the writer, when there is one, and forgets it. Called once,
    // after the message loop.
    void ReleaseWriter();
};

// Creates the graph builder and the graph and gives the builder the graph.
// kMediaPointer when a place is missing.
platform::MediaResult CreateCaptureGraph(std::shared_ptr<platform::CaptureGraph>* graph,
                                         std::shared_ptr<platform::CaptureGraphBuilder>* builder);

// Binds the camera at position `deviceIndex` (with UsedVideo) and the
// microphone at position AudioIndex (with UsedAudio) from the installed
// device enumerator, adds them to the graph, and replaces UsedVideo and
// UsedAudio with whether they were found. Nothing happens when neither flag
// is set; the recorder then has no media control.
void SelectCaptureDevices(CameraRecorder& recorder, int32_t deviceIndex, CaptureSettings& settings);

// Creates the writer for the entry's file, configures it for the mode and
// connects the bound devices to it. False when the set-up must fail: the
// custom profile cannot be built, the quality has no profile (outside 0-3
// with the microphone, outside 0-4 without), or a stream cannot be
// connected.
bool BuildCameraGraph(CameraRecorder& recorder, const CaptureSettings& settings);

// Run, pause or stop every graph, the last recorder first (a stop may go in
// list order), passing over a recorder without media control. Results are
// not looked at.
void RunCameraGraphs(const std::vector<CameraRecorder>& recorders);
void PauseCameraGraphs(const std::vector<CameraRecorder>& recorders);
void StopCameraGraphs(const std::vector<CameraRecorder>& recorders, GraphOrder order);

}  // namespace recorder
