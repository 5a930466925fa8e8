/*
 * Builds the manager's three system profiles in code, each with one stream numbered 1, and hands
 * out empty profiles for building. LoadProfileByID fills a local profile and moves it into the
 * caller's only on success, so an unknown identifier leaves the caller's profile as it was.
 */
#include "platform/media/wm_profile_manager.h"

#include "platform/base/text.h"
#include "platform/media/media_device.h"

namespace platform {
namespace {

WmStreamConfig VideoOnlyStream(uint32_t bitrate, int32_t width, int32_t height) {
    constexpr int32_t kFps = 15;
    WmStreamConfig stream;
    stream.streamType = WmMajorType::Video;
    stream.streamNumber = 1;
    stream.streamName = "Video Stream";
    stream.connectionName = "Video";
    stream.bitrate = bitrate;
    stream.quality = 75;
    // Ten seconds in 100-ns units is 100,000,000; at 15 frames a second the frame time below is
    // 10,000,000 / 15 = 666,666 after integer division.
    stream.maxKeyFrameSpacing = 10 * 10'000'000LL;
    WmMediaType type = MakeVideoFormat(MakeFourCC('W', 'M', 'V', '2'));
    VideoInfoHeader& video = *type.Video();
    video.bitRate = bitrate;
    video.avgTimePerFrame = 10'000'000 / kFps;
    // Source and target both cover the whole picture, such as {0, 0, 160, 120} for the 28,800
    // bit/s profile.
    video.source = video.target = MediaRect{0, 0, width, height};
    video.bmiHeader.width = width;
    video.bmiHeader.height = height;
    stream.mediaType = type;
    return stream;
}

WmStreamConfig StereoAudioStream() {
    WmStreamConfig stream;
    stream.streamType = WmMajorType::Audio;
    stream.streamNumber = 1;
    stream.streamName = "Audio Stream";
    stream.connectionName = "Audio";
    stream.bitrate = 28800;
    stream.mediaType = MakeWma2Format(22050, 2, 28800);
    return stream;
}

}  // namespace

WmProfile WmProfileManager::CreateEmptyProfile(uint32_t version) const {
    WmProfile profile;
    profile.version = version;
    return profile;
}

MediaResult WmProfileManager::LoadProfileByID(std::string_view id, WmProfile& profile) const {
    WmProfile loaded;
    // Every loaded profile carries the manager's current system profile version, whichever
    // identifier is asked for; call SetSystemProfileVersion first to change it.
    loaded.version = systemProfileVersion_;
    if (EqualsIgnoreAsciiCase(id, kWmProfileV80_288VideoOnly)) {
        loaded.name = "WMProfile_V80_288VideoOnly";
        loaded.streams.push_back(VideoOnlyStream(28800, 160, 120));
    } else if (EqualsIgnoreAsciiCase(id, kWmProfileV80_56VideoOnly)) {
        loaded.name = "WMProfile_V80_56VideoOnly";
        loaded.streams.push_back(VideoOnlyStream(56000, 176, 144));
    } else if (EqualsIgnoreAsciiCase(id, kWmProfileV80_288StereoAudio)) {
        loaded.name = "WMProfile_V80_288StereoAudio";
        loaded.streams.push_back(StereoAudioStream());
    } else {
        return kMediaInvalidArg;
    }
    // The identifier is kept as the caller spelled it, so a lower-case identifier stays lower
    // case.
    loaded.id = std::string(id);
    profile = std::move(loaded);
    return kMediaOk;
}

}  // namespace platform
