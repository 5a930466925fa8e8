#pragma once
// CaptureSettings: everything that steers one run of the recorder, read once
// from two settings files in the program's folder, both section "config":
//   Capture.ini  changeRatio (90), interval (120), vgaCapDev (1)
//   Kestrin.ini  keyframe (3), kbps (100), lefttopX, lefttopY, areawidth,
//                areaheight (0 each), framecount (5), AudioIndex (0),
//                isfullscreen (-1), UsedAudio, UsedVideo, DkFromSvr,
//                DkFromVGA, CamFromSvr (0 each), savepath (home folder),
//                selectedVideo (""), ServerName ("127.0.0.1"), Port ("20715")
// A missing file or key gives the default in brackets; nothing is reported.
// A boolean key is true exactly when its value is -1 (1 is false). Values
// are read whole. The recorder writes one key back, startTime in Kestrin.ini.
//
// savepath may be written with Windows separators: backslashes are taken as
// folder separators. A leading drive letter stands for the home folder
// ("d:\rec" is ~/rec, "c:\" is ~). An empty savepath means the home folder.
//
// The public fields carry the keys' names. UsedVideo and UsedAudio are
// replaced by the camera set-up with what it found; later readers see that.
// Not locked: the main thread constructs and changes it before workers start.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/server_message.h"

namespace recorder {

struct CameraEntry {
    int32_t deviceIndex = 0;  // among the video inputs; also names the camera's file
    int32_t width = 0;        // picture size to select and encode
    int32_t height = 0;
    int32_t quality = 0;      // 0 to 3: bit rates and profile
    bool operator==(const CameraEntry&) const = default;
};

class CaptureSettings {
public:
    static constexpr int32_t kDefaultFramecount = 5;

    // Reads Capture.ini and Kestrin.ini from the program's folder.
    CaptureSettings();
    // Reads them from `folder` (tests, tools).
    explicit CaptureSettings(const std::filesystem::path& folder);

    // Writes `text` as startTime into section "config" of Kestrin.ini,
    // keeping the rest of the file; a failure is ignored.
    void WriteStartTime(std::string_view text) const;

    // The cameras of selectedVideo, in its order. With only the microphone
    // recorded (UsedAudio true, UsedVideo false) one entry whose device index
    // names the microphone's output file.
    std::vector<CameraEntry> cameraEntries;

    int32_t framecount = kDefaultFramecount;  // frames a second of local capture, > 0
    int32_t lefttopY = 0;
    int32_t lefttopX = 0;
    int32_t areawidth = 0;
    int32_t areaheight = 0;
    int32_t keyframe = 3;  // read, not used
    int32_t kbps = 100;    // JPEG quality of the screen frames
    int32_t changeRatio = 90;
    int32_t interval = 120;
    int32_t vgaCapDev = 1;
    int32_t AudioIndex = 0;

    bool isfullscreen = true;
    bool UsedAudio = false;
    bool UsedVideo = false;
    bool DkFromSvr = false;
    bool CamFromSvr = false;  // read, not used
    bool DkFromVGA = false;

    std::string screenRecordingPath;  // <savepath>/Screen.kvd
    std::string cameraBasePath;       // <savepath>/Camera; files are <base><device index>.wmv
    std::string ServerName = "127.0.0.1";
    std::string Port = common::frame_stream::kDefaultService;
    std::filesystem::path kestrinIniPath;
    std::filesystem::path captureIniPath;
};

// selectedVideo as camera entries: pieces between commas (runs of commas are
// one separator), each read as its leading decimal integer, grouped by four
// in CameraEntry's order; an incomplete last group is dropped.
std::vector<CameraEntry> ParseSelectedVideo(std::string_view text);

// The folder named by a savepath value: backslashes become "/"; a drive
// letter ("X:") at the start and an empty value are the user's home folder.
std::filesystem::path SaveFolderFromSetting(std::string_view savepath);

// The user's home folder ($HOME, else the password database, else "/").
std::filesystem::path HomeFolder();

}  // namespace recorder
