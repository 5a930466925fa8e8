// Camera recorders on a fake device list: modes, file names, device
// selection and the graphs that BuildCameraGraph sets up. Nothing here
// opens a device or runs a graph.

#include "recorder/camera_recorder.h"

#include <gtest/gtest.h>

#include "platform/base/debug_output.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MediaDevice;
using platform::MediaKind;
using platform::VideoCapability;
using recorder::CameraMode;
using recorder::CameraRecorder;

// Two of the compression codes that cam0 offers.
constexpr uint32_t kYuyv = platform::MakeFourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kMjpg = platform::MakeFourCC('M', 'J', 'P', 'G');

// A fake camera backed by a test-source filter string; by default it lists no capabilities.
MediaDevice Camera(const std::string& name, std::vector<VideoCapability> capabilities = {}) {
    return MediaDevice{MediaKind::Video, name, "lavfi", "testsrc=size=320x240:rate=30,realtime",
                       std::move(capabilities)};
}
MediaDevice Microphone(const std::string& name) { return MediaDevice{MediaKind::Audio, name, "lavfi", "sine", {}}; }

class CameraRecorderTest : public ::testing::Test {
protected:
    // Camera positions 0 and 1 and microphone positions 0 and 1 exist; any other index finds no
    // device. Only cam0 has capabilities: MJPG 320x240, YUYV 640x480 and MJPG 640x480.
    CameraRecorderTest()
        : devices_({Camera("cam0", {VideoCapability::Discrete(kMjpg, 320, 240), VideoCapability::Discrete(kYuyv, 640, 480),
                                    VideoCapability::Discrete(kMjpg, 640, 480)}),
                    Camera("cam1")},
                   {Microphone("mic0"), Microphone("mic1")}),
          settings_(folder_.path()) {
        // Installs the fake device list for the test; the destructor removes it so later tests do
        // not see it.
        platform::InstallMediaDeviceEnumerator(&devices_);
        // File names are then built as <folder>/Camera<index>.wmv.
        settings_.cameraBasePath = (folder_ / "Camera").string();
    }
    ~CameraRecorderTest() override { platform::InstallMediaDeviceEnumerator(nullptr); }

    void Flags(bool usedVideo, bool usedAudio) {
        settings_.UsedVideo = usedVideo;
        settings_.UsedAudio = usedAudio;
    }

    // CreateCaptureGraph and SelectCaptureDevices for entry `entryIndex`.
    CameraRecorder Selected(int32_t entryIndex) {
        // at() throws if the entry index is out of range.
        const recorder::CameraEntry& entry = settings_.cameraEntries.at(entryIndex);
        CameraRecorder camera(entry.deviceIndex, entryIndex);
        EXPECT_EQ(recorder::CreateCaptureGraph(&camera.graph, &camera.builder), platform::kMediaOk);
        recorder::SelectCaptureDevices(camera, entry.deviceIndex, settings_);
        return camera;
    }

    // Members are initialised in declaration order, so folder_ has to come before settings_, whose
    // constructor takes folder_.path().
    testsupport::TempDir folder_;
    platform::FixedDeviceEnumerator devices_;
    recorder::CaptureSettings settings_;
};

// Maps the two used flags to the mode, one mode for each of the four combinations.
TEST(CameraMode, FromTheFlags) {
    EXPECT_EQ(recorder::CameraModeFor(true, true), CameraMode::CameraAndMicrophone);
    EXPECT_EQ(recorder::CameraModeFor(true, false), CameraMode::CameraOnly);
    EXPECT_EQ(recorder::CameraModeFor(false, true), CameraMode::MicrophoneOnly);
    EXPECT_EQ(recorder::CameraModeFor(false, false), CameraMode::Nothing);
}

// The index is appended directly to the base path, with no separator, before ".wmv".
TEST(CameraFileName, BaseThenDeviceIndex) {
    EXPECT_EQ(recorder::CameraFileName("/rec/Camera", 0), "/rec/Camera0.wmv");
    EXPECT_EQ(recorder::CameraFileName("/rec/Camera", 1), "/rec/Camera1.wmv");
    EXPECT_EQ(recorder::CameraFileName("/rec/Camera", 12), "/rec/Camera12.wmv");
}

// Either out-pointer being null gives kMediaPointer; on success, the builder is tied to the graph
// it created.
TEST(CreateCaptureGraph, NeedsBothPlaces) {
    std::shared_ptr<platform::CaptureGraph> graph;
    std::shared_ptr<platform::CaptureGraphBuilder> builder;
    EXPECT_EQ(recorder::CreateCaptureGraph(nullptr, &builder), platform::kMediaPointer);
    EXPECT_EQ(recorder::CreateCaptureGraph(&graph, nullptr), platform::kMediaPointer);
    ASSERT_EQ(recorder::CreateCaptureGraph(&graph, &builder), platform::kMediaOk);
    EXPECT_EQ(builder->Filtergraph(), graph);
}

// One device selection scenario: the flags and positions going in, the devices expected to be
// bound, the flags afterwards, and whether a media control exists.
struct SelectionCase {
    const char* name;
    bool usedVideo;
    bool usedAudio;
    int32_t deviceIndex;
    int32_t audioIndex;
    const char* camera;      // bound camera, "" for none
    const char* microphone;  // bound microphone, "" for none
    bool usedVideoAfter;
    bool usedAudioAfter;
    bool mediaControl;
};

class DeviceSelection : public CameraRecorderTest, public ::testing::WithParamInterface<SelectionCase> {};

// Each entry is {device index, width, height, quality}; the fourth value is the quality, as the
// BuildGraph failures at 4 and -1 show.
TEST_P(DeviceSelection, BindsByPositionAndReplacesTheFlags) {
    const SelectionCase& c = GetParam();
    Flags(c.usedVideo, c.usedAudio);
    settings_.AudioIndex = c.audioIndex;
    settings_.cameraEntries = {{c.deviceIndex, 640, 480, 2}};
    // Captures the debug output written during selection, so the microphone's name can be found in
    // it.
    platform::DebugCapture debug;
    const CameraRecorder camera = Selected(0);

    // An unbound source is compared as an empty name.
    EXPECT_EQ(camera.videoSource ? camera.videoSource->friendlyName : "", c.camera);
    EXPECT_EQ(camera.audioSource ? camera.audioSource->friendlyName : "", c.microphone);
    EXPECT_EQ(settings_.UsedVideo, c.usedVideoAfter);
    EXPECT_EQ(settings_.UsedAudio, c.usedAudioAfter);
    EXPECT_EQ(camera.mediaControl != nullptr, c.mediaControl);
    EXPECT_EQ(camera.graph->Source(MediaKind::Video) != nullptr, camera.videoSource.has_value());
    EXPECT_EQ(camera.graph->Source(MediaKind::Audio) != nullptr, camera.audioSource.has_value());
    // The microphone's name goes to the debug output.
    if (*c.microphone) {
        EXPECT_TRUE(debug.Contains(c.microphone));
    }
}

// A camera position with no device, such as 2 or -1, clears UsedVideo but keeps the microphone. A
// missing microphone clears UsedAudio. A media control is made unless both flags were off from the
// start.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceSelection,
    ::testing::Values(
        SelectionCase{"Both", true, true, 1, 1, "cam1", "mic1", true, true, true},
        SelectionCase{"CameraOnly", true, false, 0, 0, "cam0", "", true, false, true},
        SelectionCase{"MicrophoneOnly", false, true, 3, 0, "", "mic0", false, true, true},
        SelectionCase{"MissingCameraLeavesTheMicrophone", true, true, 2, 0, "", "mic0", false, true, true},
        SelectionCase{"NegativeCameraPosition", true, true, -1, 0, "", "mic0", false, true, true},
        SelectionCase{"MissingMicrophone", true, true, 0, 2, "cam0", "", true, false, true},
        SelectionCase{"NothingFound", true, true, 5, 5, "", "", false, false, true},
        SelectionCase{"NeitherFlag", false, false, 0, 0, "", "", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera position that does not exist turns this graph and every later
// one into a microphone-only graph.
TEST_F(CameraRecorderTest, MissingCameraMakesLaterGraphsMicrophoneOnly) {
    // There is no camera at position 7, so the first selection clears UsedVideo.
    Flags(true, true);
    settings_.cameraEntries = {{7, 640, 480, 2}, {0, 640, 480, 2}};
    CameraRecorder first = Selected(0);
    EXPECT_EQ(recorder::CameraModeFor(settings_.UsedVideo, settings_.UsedAudio), CameraMode::MicrophoneOnly);
    ASSERT_TRUE(recorder::BuildCameraGraph(first, settings_));
    // The file name still uses the entry's index 7, even though no camera was found at that
    // position.
    EXPECT_EQ(first.writer->FileName(), (folder_ / "Camera7.wmv").string());
    EXPECT_EQ(first.writer->Profile()->name, "WMProfile_V80_288StereoAudio");

    // Device 0 exists, but UsedVideo was already cleared by the first selection, so no camera is
    // bound.
    CameraRecorder second = Selected(1);
    EXPECT_FALSE(second.videoSource.has_value());
    EXPECT_TRUE(second.audioSource.has_value());
}

// One graph build scenario: the flags, the camera entry, whether the build succeeds, the writer
// profile's name and id, and which media kinds end up connected.
struct BuildCase {
    const char* name;
    bool usedVideo;
    bool usedAudio;
    recorder::CameraEntry entry;
    bool built;
    const char* profileName;  // "" for none
    const char* profileId;
    bool videoConnected;
    bool audioConnected;
};

class BuildGraph : public CameraRecorderTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildGraph, ProfileAndConnectionsByMode) {
    const BuildCase& c = GetParam();
    Flags(c.usedVideo, c.usedAudio);
    settings_.cameraEntries = {c.entry};
    CameraRecorder camera = Selected(0);
    ASSERT_EQ(recorder::BuildCameraGraph(camera, settings_), c.built);
    if (!c.built) return;
    ASSERT_NE(camera.writer, nullptr);
    // The writer's file name follows CameraFileName for the entry's device index.
    EXPECT_EQ(camera.writer->FileName(), recorder::CameraFileName(settings_.cameraBasePath, c.entry.deviceIndex));
    EXPECT_EQ(camera.writer->Profile() ? camera.writer->Profile()->name : "", c.profileName);
    if (camera.writer->Profile()) {
        EXPECT_EQ(camera.writer->Profile()->id, c.profileId);
    }
    EXPECT_EQ(camera.graph->IsConnected(MediaKind::Video), c.videoConnected);
    EXPECT_EQ(camera.graph->IsConnected(MediaKind::Audio), c.audioConnected);
    // When the profile has a video stream, its size has to match the entry, and its key frame
    // spacing is fixed.
    if (const platform::WmProfile* profile = camera.writer->Profile() ? &*camera.writer->Profile() : nullptr) {
        if (const platform::WmStreamConfig* video = profile->FindStream(platform::WmMajorType::Video)) {
            EXPECT_EQ(video->maxKeyFrameSpacing, 200'000'000);
            const platform::VideoInfoHeader& info = *video->mediaType.Video();
            EXPECT_EQ(info.bmiHeader.width, c.entry.width);
            EXPECT_EQ(info.bmiHeader.height, c.entry.height);
            EXPECT_EQ(info.target, (platform::MediaRect{0, 0, c.entry.width, c.entry.height}));
        }
    }
}

// The ids of the two video-only profiles and the audio-only profile; the first two are the ids
// returned by CameraOnlyProfileId.
constexpr const char* k288Video = "{8C45B4C7-4AEB-4F78-A5EC-88420B9DADEF}";
constexpr const char* k56Video = "{6E2A6955-81DF-4943-BA50-68A986A708F6}";
constexpr const char* k288Audio = "{7E4CAB5C-35DC-45BB-A7C0-19B28070D0CC}";

// Camera-only quality 4 builds with the second video-only profile, while camera-and-microphone
// quality 4 fails. When nothing is bound, the build succeeds with no profile and no connections.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildGraph,
    ::testing::Values(
        BuildCase{"CameraAndMicrophone", true, true, {1, 352, 288, 2}, true, "Custom Profile", "", true, true},
        BuildCase{"CameraAndMicrophoneQuality3", true, true, {0, 640, 480, 3}, true, "Custom Profile", "", true, true},
        // No table row: the set-up fails, as in camera-only mode.
        BuildCase{"CameraAndMicrophoneQuality4Fails", true, true, {0, 640, 480, 4}, false, "", "", false, false},
        BuildCase{"CameraAndMicrophoneNegativeQualityFails", true, true, {0, 640, 480, -1}, false, "", "", false, false},
        BuildCase{"CameraOnlyQuality0", true, false, {0, 640, 480, 0}, true, "WMProfile_V80_288VideoOnly", k288Video,
                  true, false},
        BuildCase{"CameraOnlyQuality2", true, false, {0, 640, 480, 2}, true, "WMProfile_V80_56VideoOnly", k56Video,
                  true, false},
        BuildCase{"CameraOnlyQuality4", true, false, {1, 320, 240, 4}, true, "WMProfile_V80_56VideoOnly", k56Video,
                  true, false},
        BuildCase{"CameraOnlyQuality5Fails", true, false, {0, 640, 480, 5}, false, "", "", false, false},
        BuildCase{"MicrophoneOnly", false, true, {3, 0, 0, 0}, true, "WMProfile_V80_288StereoAudio", k288Audio, false,
                  true},
        // A size the encoder cannot take does not connect.
        BuildCase{"CameraWithoutSizeFails", true, true, {0, 0, 0, 2}, false, "", "", false, false},
        BuildCase{"NothingBound", false, false, {0, 640, 480, 2}, true, "", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A microphone-only writer does not index the file; its name still ends in the entry's index 3.
TEST_F(CameraRecorderTest, MicrophoneOnlyFileHasNoIndex) {
    Flags(false, true);
    settings_.cameraEntries = {{3, 0, 0, 0}};
    CameraRecorder camera = Selected(0);
    ASSERT_TRUE(recorder::BuildCameraGraph(camera, settings_));
    EXPECT_FALSE(camera.writer->IndexMode());
    EXPECT_EQ(camera.writer->FileName(), (folder_ / "Camera3.wmv").string());
}

// Camera-only mode sets the first capability of cam0 whose size matches the entry: at 640x480 that
// is YUYV, ahead of MJPG.
TEST_F(CameraRecorderTest, CameraOnlySelectsTheFirstCapabilityOfTheEntrySize) {
    Flags(true, false);
    settings_.cameraEntries = {{0, 640, 480, 2}, {0, 800, 600, 2}};
    CameraRecorder camera = Selected(0);
    ASSERT_TRUE(recorder::BuildCameraGraph(camera, settings_));
    EXPECT_EQ(camera.graph->VideoCaptureFormat(), VideoCapability::Discrete(kYuyv, 640, 480));

    // No capability of the size: the camera keeps its default format.
    CameraRecorder other = Selected(1);
    ASSERT_TRUE(recorder::BuildCameraGraph(other, settings_));
    EXPECT_FALSE(other.graph->VideoCaptureFormat().has_value());
}

// In camera-and-microphone mode, no capture format is set, even when a capability of the same size
// exists.
TEST_F(CameraRecorderTest, CameraAndMicrophoneKeepsTheDefaultFormat) {
    Flags(true, true);
    settings_.cameraEntries = {{0, 640, 480, 2}};
    CameraRecorder camera = Selected(0);
    ASSERT_TRUE(recorder::BuildCameraGraph(camera, settings_));
    EXPECT_FALSE(camera.graph->VideoCaptureFormat().has_value());
}

// Graphs without a media control are skipped by RunCameraGraphs, so they stay stopped.
TEST_F(CameraRecorderTest, NothingBoundIsNeverRun) {
    Flags(false, false);
    settings_.cameraEntries = {{0, 640, 480, 2}, {1, 640, 480, 2}};
    std::vector<CameraRecorder> recorders;
    for (int32_t i = 0; i < 2; ++i) {
        recorders.push_back(Selected(i));
        ASSERT_TRUE(recorder::BuildCameraGraph(recorders.back(), settings_));
    }
    recorder::RunCameraGraphs(recorders);
    for (const CameraRecorder& camera : recorders) {
        EXPECT_EQ(camera.mediaControl, nullptr);
        EXPECT_EQ(camera.graph->State(), platform::GraphState::Stopped);
    }
}

// ReleaseWriter clears the writer, and calling it again does no harm. A copy made earlier still
// shares the same graph.
TEST_F(CameraRecorderTest, ReleaseWriterForgetsIt) {
    Flags(true, true);
    settings_.cameraEntries = {{0, 640, 480, 2}};
    CameraRecorder camera = Selected(0);
    ASSERT_TRUE(recorder::BuildCameraGraph(camera, settings_));
    CameraRecorder copy = camera;  // kept by value: the copy shares the graph
    camera.ReleaseWriter();
    EXPECT_EQ(camera.writer, nullptr);
    camera.ReleaseWriter();
    EXPECT_EQ(copy.graph, camera.graph);
}

}  // namespace
