/*
 * Loads the recorder's settings from Capture.ini and Kestrin.ini in one folder, reading the
 * "config" section with each member's initial value as the default. It then derives the camera
 * entries and output paths. ParseSelectedVideo turns the comma list into four-number entries,
 * SaveFolderFromSetting maps the save path onto this system's folders, and HomeFolder supplies the
 * fallback. WriteStartTime is the only write, back into Kestrin.ini.
 */
#include "recorder/capture_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/base/program_folder.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_writer.h"

namespace recorder {
namespace {

constexpr std::string_view kSection = "config";

bool ReadBool(const platform::IniFile& ini, std::string_view key, bool defaultValue) {
    // Only -1 counts as true: a stored 1 reads false, and a true default is asked for as -1.
    return ini.GetInt(kSection, key, defaultValue ? -1 : 0) == -1;
}

}  // namespace

// The default folder is the program's own folder.
CaptureSettings::CaptureSettings() : CaptureSettings(platform::ProgramFolder()) {}

CaptureSettings::CaptureSettings(const std::filesystem::path& folder)
    : kestrinIniPath(folder / "Kestrin.ini"), captureIniPath(folder / "Capture.ini") {
    const platform::IniFile capture = platform::IniFile::Load(captureIniPath);
    changeRatio = capture.GetInt(kSection, "changeRatio", changeRatio);
    interval = capture.GetInt(kSection, "interval", interval);
    vgaCapDev = capture.GetInt(kSection, "vgaCapDev", vgaCapDev);

    const platform::IniFile kestrin = platform::IniFile::Load(kestrinIniPath);
    keyframe = kestrin.GetInt(kSection, "keyframe", keyframe);
    kbps = kestrin.GetInt(kSection, "kbps", kbps);
    lefttopX = kestrin.GetInt(kSection, "lefttopX", lefttopX);
    lefttopY = kestrin.GetInt(kSection, "lefttopY", lefttopY);
    areawidth = kestrin.GetInt(kSection, "areawidth", areawidth);
    areaheight = kestrin.GetInt(kSection, "areaheight", areaheight);
    framecount = kestrin.GetInt(kSection, "framecount", framecount);
    // The capture thread sleeps 1000 / framecount ms between grabs.
    if (framecount <= 0) framecount = kDefaultFramecount;
    AudioIndex = kestrin.GetInt(kSection, "AudioIndex", AudioIndex);
    isfullscreen = ReadBool(kestrin, "isfullscreen", isfullscreen);
    UsedAudio = ReadBool(kestrin, "UsedAudio", UsedAudio);
    UsedVideo = ReadBool(kestrin, "UsedVideo", UsedVideo);
    DkFromSvr = ReadBool(kestrin, "DkFromSvr", DkFromSvr);
    DkFromVGA = ReadBool(kestrin, "DkFromVGA", DkFromVGA);
    CamFromSvr = ReadBool(kestrin, "CamFromSvr", CamFromSvr);
    const std::string savepath = kestrin.GetString(kSection, "savepath", "");
    const std::string selectedVideo = kestrin.GetString(kSection, "selectedVideo", "");
    ServerName = kestrin.GetString(kSection, "ServerName", ServerName);
    Port = kestrin.GetString(kSection, "Port", Port);

    // The list is parsed whenever the camera is on or both flags are off; only a microphone-only
    // setting takes the whole text as one number.
    if (UsedVideo || !UsedAudio) {
        cameraEntries = ParseSelectedVideo(selectedVideo);
    } else {
        // Microphone only: the number just names the output file.
        cameraEntries.push_back(CameraEntry{platform::ParseProfileInt(selectedVideo), 0, 0, 0});
    }

    // Both output paths share the save folder: the screen file, and the prefix to which each
    // camera's index and ".wmv" are appended.
    const std::filesystem::path saveFolder = SaveFolderFromSetting(savepath);
    screenRecordingPath = (saveFolder / "Screen.kvd").string();
    cameraBasePath = (saveFolder / "Camera").string();
}

void CaptureSettings::WriteStartTime(std::string_view text) const {
    // Writes the "startTime" key of the config section of Kestrin.ini.
    platform::WriteProfileString(kestrinIniPath, kSection, "startTime", text);
}

std::vector<CameraEntry> ParseSelectedVideo(std::string_view text) {
    std::vector<int32_t> numbers;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        // Empty pieces between commas are skipped, not counted, so "1,,2" yields 1 and 2.
        if (comma > pos) numbers.push_back(platform::ParseProfileInt(text.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    std::vector<CameraEntry> entries;
    // Only whole groups of four become entries: "0,2,320,240,7" gives one entry and drops the 7.
    for (size_t i = 0; i + 4 <= numbers.size(); i += 4) {
        entries.push_back(CameraEntry{numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
    }
    return entries;
}

std::filesystem::path SaveFolderFromSetting(std::string_view savepath) {
    if (savepath.empty()) return HomeFolder();
    std::string folder(savepath);
    // Backslashes become slashes first, so "d:\rec\day" is tested as "d:/rec/day".
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // A drive letter comes from a settings file written on Windows. Taken
    // as it stands it would be a relative folder "d:" under whatever the
    // working folder is; the home folder stands for the drive instead, so
    // such recordings stay together in one known place.
    const bool driveLetter = folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
                             folder[1] == ':';
    // A path without a drive letter, relative ones included, is used unchanged.
    if (!driveLetter) return folder;
    const size_t rest = folder.find_first_not_of('/', 2);
    // The slashes after the drive are dropped: "d:/rec/day" becomes <home>/rec/day, and a bare
    // "d:" or "d:/" becomes the home folder itself.
    return rest == std::string::npos ? HomeFolder() : HomeFolder() / folder.substr(rest);
}

std::filesystem::path HomeFolder() {
    // An empty HOME is treated as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The passwd lookup writes its strings into the local buffer; when it fails or finds no entry
    // or home directory, the root folder is returned.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace recorder
