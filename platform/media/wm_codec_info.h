#pragma once
// The installed codecs and the formats each one offers, in order, as the
// profile manager's codec information gave them on the original platform.
//
// What the stand-in installs is what FFmpeg encodes into ASF files:
//   audio: "Windows Media Audio 9.2" (wave format tag 0x161, FFmpeg wmav2);
//   video: "Windows Media Video 8" (FourCC WMV2, FFmpeg wmv2) and
//          "Windows Media Video 7" (FourCC WMV1, FFmpeg wmv1).
// The audio formats carry nominal bit rates, as the original codec listed
// them, so that the recorder's format matching keeps its results. FFmpeg's
// WMA encoder refuses rates under 24,000 bits a second; streams below that
// are encoded at 24,000 (see media_encoders.cpp).

#include <string>
#include <vector>

#include "platform/media/wm_profile.h"

namespace platform {

struct WmCodec {
    std::string name;
    std::vector<WmMediaType> formats;
};

struct WmCodecInfo {
    std::vector<WmCodec> audioCodecs;
    std::vector<WmCodec> videoCodecs;

    // The codecs this stand-in can encode.
    static WmCodecInfo Installed();
};

// A wave format of Windows Media Audio v2 with its nominal bit rate, block
// alignment as the encoder would pack it, and the codec's 10 extra bytes.
WmMediaType MakeWma2Format(uint32_t samplesPerSec, uint16_t channels, uint32_t bitsPerSecond);
// A video format offering a FourCC (no size yet).
WmMediaType MakeVideoFormat(uint32_t fourCC);

}  // namespace platform
