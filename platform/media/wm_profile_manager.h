#pragma once
// The Windows Media profile manager: creates empty profiles, loads system
// profiles by identifier and gives the codec information.
//
// System profiles of the stand-in (the original platform's parameters are
// not known; these stay close to the profiles' names):
//
// | identifier | name | streams |
// |---|---|---|
// | {8C45B4C7-4AEB-4F78-A5EC-88420B9DADEF} | WMProfile_V80_288VideoOnly | 1: video WMV2, 28,800 bit/s, 160x120, 15 frames/s, key frame every 10 s, quality 75 |
// | {6E2A6955-81DF-4943-BA50-68A986A708F6} | WMProfile_V80_56VideoOnly | 1: video WMV2, 56,000 bit/s, 176x144, 15 frames/s, key frame every 10 s, quality 75 |
// | {7E4CAB5C-35DC-45BB-A7C0-19B28070D0CC} | WMProfile_V80_288StereoAudio | 1: audio WMA v2, 22,050 Hz, stereo, 28,800 bit/s |
//
// Plain data; a manager is used by one thread at a time.

#include <cstdint>
#include <string_view>

#include "platform/media/wm_codec_info.h"
#include "platform/media/wm_profile.h"

namespace platform {

inline constexpr const char* kWmProfileV80_288VideoOnly = "{8C45B4C7-4AEB-4F78-A5EC-88420B9DADEF}";
inline constexpr const char* kWmProfileV80_56VideoOnly = "{6E2A6955-81DF-4943-BA50-68A986A708F6}";
inline constexpr const char* kWmProfileV80_288StereoAudio = "{7E4CAB5C-35DC-45BB-A7C0-19B28070D0CC}";

class WmProfileManager {
public:
    WmProfileManager() : codecInfo_(WmCodecInfo::Installed()) {}
    explicit WmProfileManager(WmCodecInfo codecInfo) : codecInfo_(std::move(codecInfo)) {}

    void SetSystemProfileVersion(uint32_t version) { systemProfileVersion_ = version; }
    uint32_t SystemProfileVersion() const { return systemProfileVersion_; }

    // An empty profile of the version.
    WmProfile CreateEmptyProfile(uint32_t version) const;
    // The system profile with the identifier (case does not matter);
    // kMediaInvalidArg when there is none.
    MediaResult LoadProfileByID(std::string_view id, WmProfile& profile) const;

    const WmCodecInfo& CodecInfo() const { return codecInfo_; }

private:
    WmCodecInfo codecInfo_;
    uint32_t systemProfileVersion_ = 0x90000;
};

}  // namespace platform
