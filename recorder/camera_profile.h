#pragma once
// Windows Media profiles of the camera recorders: the values by quality, the
// custom profile of camera-and-microphone mode and the functions that build
// it from the installed codec formats.
//
// Results are the platform's result codes (platform/media/media_result.h):
// kMediaOk; kMediaAudioCodecNotInstalled (0xC00D0BC2) when no audio codec
// format matches; kMediaVideoCodecNotInstalled (0xC00D0BC4) when no video
// codec format has the FourCC; kMediaFail (0x80004005) for an audio codec
// format without a wave format; kMediaInvalidArg (0x80070057) for bad
// arguments. Plain functions on plain data; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/media/media_result.h"
#include "platform/media/wm_profile.h"
#include "platform/media/wm_profile_manager.h"

namespace recorder {

// Audio stream parameters, four 32-bit fields in this order.
struct AudioStreamParams {
    uint32_t bitrate = 0;  // bits a second
    uint32_t formatTag = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
};

// Video stream parameters, seven 32-bit fields in this order.
struct VideoStreamParams {
    uint32_t fourCC = 0;
    uint32_t bitrate = 0;  // bits a second
    int32_t height = 0;
    int32_t width = 0;
    uint32_t framesPerSecond = 0;
    uint32_t quality = 0;  // codec quality
    uint32_t keyFrameSeconds = 0;
};

// One row of the camera-and-microphone table.
struct CameraQualityRow {
    uint32_t audioBitrate = 0;
    uint32_t audioSampleRate = 0;
    uint32_t audioChannels = 0;
    uint32_t videoBitrate = 0;
};

// The row for quality 0 to 3; none for any other quality.
std::optional<CameraQualityRow> CameraQualityValues(int32_t quality);

// The parameters of camera-and-microphone mode for an entry: WMA (0x161)
// at the row's rates; WMV1, 30 frames a second, codec quality
// (quality + 1) x 30, a key frame at least every 20 s, the entry's size.
// None for a quality outside the table.
std::optional<AudioStreamParams> CameraAudioParams(int32_t quality);
std::optional<VideoStreamParams> CameraVideoParams(int32_t quality, int32_t width, int32_t height);

// The system profile of camera-only mode: quality 0 the 28.8 kbit/s video
// profile, 1 to 4 the 56 kbit/s one; none for any other quality.
std::optional<std::string> CameraOnlyProfileId(int32_t quality);

// Builds "Custom Profile" (version 7.0): the audio stream as stream 1,
// video stream i as stream i + 2, a bit-rate exclusion over the video
// streams when there is more than one, a script stream after them when a
// script bit rate is given. On failure `profile` is left as it was.
platform::MediaResult CreateCustomProfile(const AudioStreamParams* audio, std::optional<uint32_t> scriptBitrate,
                                          uint32_t videoCount, const VideoStreamParams* video,
                                          platform::WmProfile* profile);

// Adds stream 1 "Audio Stream" from the installed audio format that has the
// tag, rate and channels and whose bit rate lies within 250 of `bitrate`;
// among several, the smallest block alignment (or the largest), ties to the
// later format.
platform::MediaResult AddAudioStream(uint32_t formatTag, uint32_t bitrate, uint32_t sampleRate, uint32_t channels,
                                     bool preferSmallBlockAlign, platform::WmProfile& profile,
                                     const platform::WmProfileManager& manager);

// Adds a "Video Stream" from the first installed video format with the
// FourCC, sized and timed as given.
platform::MediaResult AddVideoStream(platform::WmProfile& profile, const platform::WmProfileManager& manager,
                                     uint16_t streamNumber, uint32_t fourCC, uint32_t bitrate, int32_t width,
                                     int32_t height, uint32_t framesPerSecond, uint32_t quality,
                                     uint32_t keyFrameSeconds);

platform::MediaResult ConfigureStream(platform::WmStreamConfig& stream, uint16_t streamNumber,
                                      const std::string& streamName, const std::string& connectionName,
                                      uint32_t bitrate, const platform::WmMediaType& mediaType);

// A bit-rate exclusion over the streams 2 to count + 1.
platform::MediaResult AddBitrateExclusion(platform::WmProfile& profile, uint32_t count);

// A "Script Stream" of the two-strings script type.
platform::MediaResult AddScriptStream(platform::WmProfile& profile, uint16_t streamNumber, uint32_t bitrate);

}  // namespace recorder
