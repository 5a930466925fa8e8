/*
 * Tests how media devices are found and described. A test device string is parsed into lavfi
 * cameras and microphones, and anything outside the known source names and sizes yields no device
 * at all. A folder of files stands in for the device directory when listing video nodes.
 * Capability size matching is checked for single sizes and stepped ranges, and the system
 * enumerator is shown to be replaced first by an installed enumerator and then by the test
 * environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/media/device_lists.h"
#include "platform/media/media_device.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MediaDevice;
using platform::MediaKind;
using platform::VideoCapability;

TEST(TestDeviceList, NamesCamerasWithSizesAndMicrophones) {
    // Commas separate devices and slashes separate sizes; asking for video keeps the two testsrc
    // entries and drops sine.
    const auto cameras = platform::ParseTestDevices("testsrc=640x480/320x240,sine,testsrc2", MediaKind::Video);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].inputFormat, "lavfi");
    // The url uses the first size listed, a rate of 30 and the realtime filter.
    EXPECT_EQ(cameras[0].url, "testsrc=size=640x480:rate=30,realtime");
    EXPECT_EQ(cameras[0].capabilities,
              (std::vector{VideoCapability::Discrete(0, 640, 480), VideoCapability::Discrete(0, 320, 240)}));
    // Without sizes a camera offers the default list, 320x240 first.
    EXPECT_EQ(cameras[1].url, "testsrc2=size=320x240:rate=30,realtime");
    EXPECT_GE(cameras[1].capabilities.size(), 2u);

    // The same string asked for audio keeps only the sine entry.
    const auto microphones = platform::ParseTestDevices("testsrc=640x480/320x240,sine,testsrc2", MediaKind::Audio);
    ASSERT_EQ(microphones.size(), 1u);
    EXPECT_EQ(microphones[0].kind, MediaKind::Audio);
    EXPECT_EQ(microphones[0].inputFormat, "lavfi");
}

TEST(TestDeviceList, LeavesOutWhatIsNotAKnownSource) {
    // Nothing but the fixed names and sizes reaches the filter graph.
    for (const char* text : {"movie=/etc/passwd", "testsrc=640x480:rate=1", "testsrc=640x480/", "testsrc=0x480", "testsrc=640x",
                             "testsrc=99999x10", "sine=44100", ",,", "", "testsrc;sine"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(platform::ParseTestDevices(text, MediaKind::Video).empty());
        EXPECT_TRUE(platform::ParseTestDevices(text, MediaKind::Audio).empty());
    }
}

TEST(V4l2DeviceList, VideoNodesInNumericOrder) {
    testsupport::TempDir folder;
    // Only names of "video" followed by digits count, and they sort by number, so video2 comes
    // before video10 where plain string order would not.
    for (const char* name : {"video10", "video2", "video0", "videoX", "video-1", "vbi0", "video", "media0"}) {
        // Each entry is a one-byte plain file, enough to exist as a node name.
        std::ofstream(folder / name).put('x');
    }
    const std::vector<std::string> nodes = platform::ListVideoNodes(folder.path().string());
    EXPECT_EQ(nodes, (std::vector<std::string>{(folder / "video0").string(), (folder / "video2").string(),
                                                (folder / "video10").string()}));
    // Plain files do not answer the capture query: no cameras.
    EXPECT_TRUE(platform::ListV4l2Cameras(folder.path().string()).empty());
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(platform::ListVideoNodes((folder / "missing").string()).empty());
}

struct FitsCase {
    VideoCapability capability;
    int32_t width;
    int32_t height;
    bool fits;
};

class CapabilityFits : public ::testing::TestWithParam<FitsCase> {};

TEST_P(CapabilityFits, ExactSizesOnly) {
    const FitsCase& c = GetParam();
    EXPECT_EQ(c.capability.Fits(c.width, c.height), c.fits);
}

// Widths from 160 to 1280 in steps of 16, heights from 120 to 720 in steps of 8.
VideoCapability Stepwise() {
    VideoCapability range;
    range.minWidth = 160;
    range.maxWidth = 1280;
    range.stepWidth = 16;
    range.minHeight = 120;
    range.maxHeight = 720;
    range.stepHeight = 8;
    return range;
}

// 640 is 160 plus 30 steps of 16 and 480 is 120 plus 45 steps of 8, so it fits; 650 is off the
// step, 1296 is past the maximum, 160x120 sits on the lower edges; a single 640x480 size matches
// neither its swap nor a smaller size.
INSTANTIATE_TEST_SUITE_P(Cases, CapabilityFits,
                         ::testing::Values(FitsCase{VideoCapability::Discrete(0, 640, 480), 640, 480, true},
                                           FitsCase{VideoCapability::Discrete(0, 640, 480), 480, 640, false},
                                           FitsCase{VideoCapability::Discrete(0, 640, 480), 320, 240, false},
                                           FitsCase{Stepwise(), 640, 480, true},
                                           FitsCase{Stepwise(), 650, 480, false},
                                           FitsCase{Stepwise(), 1296, 480, false},
                                           FitsCase{Stepwise(), 160, 120, true}));

TEST(SystemDeviceEnumerator, InstalledListReplacesTheSystemOne) {
    platform::FixedDeviceEnumerator fake({MediaDevice{MediaKind::Video, "cam", "v4l2", "/dev/video7", {}}}, {});
    // Installing null afterwards restores the system enumerator for later tests.
    platform::InstallMediaDeviceEnumerator(&fake);
    EXPECT_EQ(platform::SystemDeviceEnumerator().VideoInputDevices().at(0).url, "/dev/video7");
    EXPECT_TRUE(platform::SystemDeviceEnumerator().AudioInputDevices().empty());
    platform::InstallMediaDeviceEnumerator(nullptr);
}

TEST(SystemDeviceEnumerator, TestVariableReplacesTheHardware) {
    // With only sine listed, the variable yields one microphone and no cameras; it is removed
    // again so later tests see the hardware lists.
    setenv("KVD_MEDIA_TEST_DEVICES", "sine", 1);
    EXPECT_TRUE(platform::SystemDeviceEnumerator().VideoInputDevices().empty());
    EXPECT_EQ(platform::SystemDeviceEnumerator().AudioInputDevices().size(), 1u);
    unsetenv("KVD_MEDIA_TEST_DEVICES");
}

}  // namespace
