/*
 * Checks how CaptureSettings reads its values from Kestrin.ini and Capture.ini in a given folder,
 * and how it writes the start time back to Kestrin.ini. The fixture pins HOME to a fixed folder,
 * so the default and drive-letter paths built from it compare as plain text. Each test writes the
 * ini files into a fresh temporary folder before constructing the settings, since the constructor
 * does the reading. The parameterized suites feed one key many values, and PrintTo names each case
 * in gtest's output.
 */
#include "recorder/capture_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using recorder::CameraEntry;
using recorder::CaptureSettings;

// Binary mode keeps \r\n line ends as written, so the file can be compared byte for byte with the
// text it started from.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // An unset HOME is kept apart from an empty one, so TearDown can restore either.
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        setenv("HOME", "/home/teacher", 1);
    }
    void TearDown() override {
        if (savedHome_) {
            setenv("HOME", savedHome_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any CaptureSettings reads the file; binary mode keeps \r\n as given.
    void Kestrin(const std::string& body) { std::ofstream(dir_ / "Kestrin.ini", std::ios::binary) << body; }
    void Capture(const std::string& body) { std::ofstream(dir_ / "Capture.ini", std::ios::binary) << body; }

    testsupport::TempDir dir_;
    std::optional<std::string> savedHome_;
};

// With neither file present, each value has its default, the recording paths come from HOME, and
// both ini paths still point into the given folder.
TEST_F(SettingsTest, NoFilesGiveDefaults) {
    const CaptureSettings s(dir_.path());
    EXPECT_TRUE(s.isfullscreen);
    EXPECT_FALSE(s.DkFromSvr);
    EXPECT_FALSE(s.DkFromVGA);
    EXPECT_FALSE(s.UsedAudio);
    EXPECT_FALSE(s.UsedVideo);
    EXPECT_FALSE(s.CamFromSvr);
    EXPECT_EQ(s.kbps, 100);
    EXPECT_EQ(s.framecount, 5);
    EXPECT_EQ(s.changeRatio, 90);
    EXPECT_EQ(s.interval, 120);
    EXPECT_EQ(s.vgaCapDev, 1);
    EXPECT_EQ(s.keyframe, 3);
    EXPECT_EQ(s.AudioIndex, 0);
    EXPECT_EQ(s.lefttopX, 0);
    EXPECT_EQ(s.lefttopY, 0);
    EXPECT_EQ(s.areawidth, 0);
    EXPECT_EQ(s.areaheight, 0);
    EXPECT_TRUE(s.cameraEntries.empty());
    EXPECT_EQ(s.screenRecordingPath, "/home/teacher/Screen.kvd");
    EXPECT_EQ(s.cameraBasePath, "/home/teacher/Camera");
    EXPECT_EQ(s.ServerName, "127.0.0.1");
    EXPECT_EQ(s.Port, "20715");
    EXPECT_EQ(s.kestrinIniPath, dir_ / "Kestrin.ini");
    EXPECT_EQ(s.captureIniPath, dir_ / "Capture.ini");
}

TEST_F(SettingsTest, EachKeyComesFromItsOwnFile) {
    // Both files set kbps and changeRatio with different values: changeRatio comes from
    // Capture.ini (70, not 5), and kbps from Kestrin.ini (60, not 10).
    Capture("[config]\r\nchangeRatio=70\r\ninterval=30\r\nvgaCapDev=2\r\nkbps=10\r\n");
    // Here the section is [Config], elsewhere [config], and both are read. ServerName loses its
    // quotes, and Port stays a string.
    Kestrin("[Config]\r\nkbps=60\r\nlefttopX=10\r\nlefttopY=20\r\nareawidth=800\r\nareaheight=600\r\n"
            "framecount=10\r\nAudioIndex=1\r\nkeyframe=4\r\nisfullscreen=0\r\nUsedAudio=-1\r\nUsedVideo=-1\r\n"
            "DkFromSvr=-1\r\nDkFromVGA=-1\r\nCamFromSvr=-1\r\nServerName=\"capture-host\"\r\nPort=9000\r\n"
            "changeRatio=5\r\n");
    const CaptureSettings s(dir_.path());
    EXPECT_EQ(s.changeRatio, 70);
    EXPECT_EQ(s.interval, 30);
    EXPECT_EQ(s.vgaCapDev, 2);
    EXPECT_EQ(s.kbps, 60);
    EXPECT_EQ(s.lefttopX, 10);
    EXPECT_EQ(s.lefttopY, 20);
    EXPECT_EQ(s.areawidth, 800);
    EXPECT_EQ(s.areaheight, 600);
    EXPECT_EQ(s.framecount, 10);
    EXPECT_EQ(s.AudioIndex, 1);
    EXPECT_EQ(s.keyframe, 4);
    EXPECT_FALSE(s.isfullscreen);
    EXPECT_TRUE(s.UsedAudio);
    EXPECT_TRUE(s.UsedVideo);
    EXPECT_TRUE(s.DkFromSvr);
    EXPECT_TRUE(s.DkFromVGA);
    EXPECT_TRUE(s.CamFromSvr);
    EXPECT_EQ(s.ServerName, "capture-host");
    EXPECT_EQ(s.Port, "9000");
}

struct BoolCase {
    std::optional<std::string> value;  // isfullscreen's value, or no key
    bool expected;
};

// gtest calls this PrintTo to show a case's parameter in test output; a missing key prints as
// (none).
void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.value.value_or("(none)"); }

class FullScreenKey : public SettingsTest, public testing::WithParamInterface<BoolCase> {};

// -1 reads as true even with spaces or quotes around it. 1, 0 and true read as false. An empty
// value or no key gives true, the default.
TEST_P(FullScreenKey, TrueOnlyForMinusOne) {
    Kestrin(GetParam().value ? "[config]\nisfullscreen=" + *GetParam().value + "\n" : "[config]\n");
    EXPECT_EQ(CaptureSettings(dir_.path()).isfullscreen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullScreenKey,
                         testing::Values(BoolCase{"-1", true}, BoolCase{"1", false}, BoolCase{"0", false},
                                         BoolCase{" -1 ", true}, BoolCase{"\"-1\"", true}, BoolCase{"true", false},
                                         BoolCase{"", true}, BoolCase{std::nullopt, true}));

struct FramecountCase {
    std::string value;
    int32_t expected;
};

void PrintTo(const FramecountCase& c, std::ostream* os) { *os << c.value; }

class FramecountKey : public SettingsTest, public testing::WithParamInterface<FramecountCase> {};

// Any value that gives no positive count falls back to 5: zero, a negative, text, and 4294967295,
// which is beyond int32_t's range.
TEST_P(FramecountKey, NonPositiveTakesDefault) {
    Kestrin("[config]\nframecount=" + GetParam().value + "\n");
    EXPECT_EQ(CaptureSettings(dir_.path()).framecount, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramecountKey,
                         testing::Values(FramecountCase{"10", 10}, FramecountCase{"1", 1}, FramecountCase{"0", 5},
                                         FramecountCase{"-3", 5}, FramecountCase{"abc", 5},
                                         FramecountCase{"4294967295", 5}));

struct CameraCase {
    std::string name;
    std::string usedAudio;
    std::string usedVideo;
    std::string selectedVideo;
    std::vector<CameraEntry> expected;
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class SelectedVideoKey : public SettingsTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(SelectedVideoKey, GivesCameraEntries) {
    const auto& c = GetParam();
    Kestrin("[config]\nUsedAudio=" + c.usedAudio + "\nUsedVideo=" + c.usedVideo + "\nselectedVideo=" +
            c.selectedVideo + "\n");
    EXPECT_EQ(CaptureSettings(dir_.path()).cameraEntries, c.expected);
}

// selectedVideo is read in groups of four: a trailing partial group is dropped, runs of commas
// count as one, and each piece gives its leading integer or 0, so " 3x,640px,abc,1" gives {3, 640,
// 0, 1}. With video off and audio on, only the first number is used, as the device; empty gives
// device 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedVideoKey,
    testing::Values(CameraCase{"OneCamera", "0", "-1", "0,640,480,2", {{0, 640, 480, 2}}},
                    CameraCase{"IncompleteGroupDropped", "0", "-1", "0,640,480,2,1,320,240", {{0, 640, 480, 2}}},
                    CameraCase{"RunOfCommasIsOneSeparator", "0", "-1", "0,,640,480,2", {{0, 640, 480, 2}}},
                    CameraCase{"TwoCameras", "-1", "-1", "1,320,240,0,2,1920,1080,3",
                               {{1, 320, 240, 0}, {2, 1920, 1080, 3}}},
                    CameraCase{"LeadingIntegerOfEachPiece", "0", "0", " 3x,640px,abc,1", {{3, 640, 0, 1}}},
                    CameraCase{"EmptyGivesNone", "0", "-1", "", {}},
                    CameraCase{"NeitherUsedStillParses", "0", "0", "0,640,480,2", {{0, 640, 480, 2}}},
                    CameraCase{"MicrophoneOnlyTakesOneNumber", "-1", "0", "2,640,480,1", {{2, 0, 0, 0}}},
                    CameraCase{"MicrophoneOnlyEmptyIsDeviceZero", "-1", "0", "", {{0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<CameraCase>& info) { return info.param.name; });

struct SaveCase {
    std::string name;
    std::optional<std::string> savepath;
    std::string screen;
    std::string camera;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SavePathKey : public SettingsTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SavePathKey, GivesRecordingAndCameraPaths) {
    // A missing savepath still writes the file, empty, so the settings read a present file with no
    // section.
    Kestrin(GetParam().savepath ? "[config]\nsavepath=" + *GetParam().savepath + "\n" : "");
    const CaptureSettings s(dir_.path());
    EXPECT_EQ(s.screenRecordingPath, GetParam().screen);
    EXPECT_EQ(s.cameraBasePath, GetParam().camera);
}

// At 305 characters, longer than 255, this shows the save path is not cut short.
const std::string kDeepFolder = "/srv/" + std::string(300, 'r');

// Backslashes become slashes and a trailing separator is dropped. A drive letter, with or without
// a separator after it, is replaced by HOME, so "D:rec\2024" gives /home/teacher/rec/2024.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePathKey,
    testing::Values(SaveCase{"Missing", std::nullopt, "/home/teacher/Screen.kvd", "/home/teacher/Camera"},
                    SaveCase{"Empty", "", "/home/teacher/Screen.kvd", "/home/teacher/Camera"},
                    SaveCase{"Plain", "/srv/rec", "/srv/rec/Screen.kvd", "/srv/rec/Camera"},
                    SaveCase{"TrailingSlash", "/srv/rec/", "/srv/rec/Screen.kvd", "/srv/rec/Camera"},
                    SaveCase{"DottedFolder", "/srv/v1.2", "/srv/v1.2/Screen.kvd", "/srv/v1.2/Camera"},
                    SaveCase{"WindowsSeparators", "/srv\\rec\\", "/srv/rec/Screen.kvd", "/srv/rec/Camera"},
                    // A drive letter is the home folder, never a folder "d:"
                    // under the working folder.
                    SaveCase{"DriveFolder", "d:\\rec", "/home/teacher/rec/Screen.kvd", "/home/teacher/rec/Camera"},
                    SaveCase{"DriveRoot", "c:\\", "/home/teacher/Screen.kvd", "/home/teacher/Camera"},
                    SaveCase{"DriveWithoutSeparator", "D:rec\\2024", "/home/teacher/rec/2024/Screen.kvd",
                             "/home/teacher/rec/2024/Camera"},
                    SaveCase{"Utf8", "/srv/录像", "/srv/录像/Screen.kvd", "/srv/录像/Camera"},
                    SaveCase{"LongerThan255", kDeepFolder, kDeepFolder + "/Screen.kvd", kDeepFolder + "/Camera"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// A 400-character ServerName comes back whole, not cut at any shorter length.
TEST_F(SettingsTest, LongServerNameReadWhole) {
    const std::string name(400, 'h');
    Kestrin("[config]\nServerName=" + name + "\n");
    EXPECT_EQ(CaptureSettings(dir_.path()).ServerName, name);
}

// After two writes, only [config]'s startTime has changed, in place, to the second value. The
// comment, the \r\n line ends, the other keys and [other]'s startTime stay as they were.
TEST_F(SettingsTest, StartTimeWrittenBackLeavingTheRest) {
    const std::string before = "; Kestrin settings\r\n[config]\r\nkbps=60\r\nstartTime=2020/01/01 00:00:00.000\r\n"
                               "savepath=d:\\rec\r\n\r\n[other]\r\nstartTime=x\r\n";
    Kestrin(before);
    const CaptureSettings s(dir_.path());
    s.WriteStartTime("2024/05/06 07:08:09.010");
    s.WriteStartTime("2024/05/06 07:18:00.500");
    std::string expected = before;
    // 23 is the length of the old timestamp, so exactly that text is swapped for the last value
    // written.
    expected.replace(expected.find("2020/01/01 00:00:00.000"), 23, "2024/05/06 07:18:00.500");
    EXPECT_EQ(ReadAll(dir_ / "Kestrin.ini"), expected);
}

// With no Kestrin.ini, the write creates one with a [config] section and \n line ends.
TEST_F(SettingsTest, StartTimeCreatesMissingFile) {
    const CaptureSettings s(dir_.path());
    s.WriteStartTime("2024/05/06 07:08:09.010");
    EXPECT_EQ(ReadAll(dir_ / "Kestrin.ini"), "[config]\nstartTime=2024/05/06 07:08:09.010\n");
}

}  // namespace
