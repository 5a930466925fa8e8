#pragma once
// The Windows Media profile model as plain data: a profile is a list of
// stream configurations (audio, video, script), each with its media type,
// plus mutual exclusions. The capture graph's writer encodes what a profile
// describes; the recorder builds profiles from codec formats (WmCodecInfo)
// and system profiles (WmProfileManager).
//
// Field names follow the original platform's records so that the recorder's
// matching rules keep their original form. Nothing here is written to a
// file as it is: the ASF file's headers are FFmpeg's.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/media_result.h"

namespace platform {

enum class WmMajorType { Audio, Video, Script };

// Audio format block: WAVEFORMATEX (18 bytes) and its extra bytes.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra;  // cbSize = extra.size()
    bool operator==(const WaveFormat&) const = default;
};

struct MediaRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const MediaRect&) const = default;
};

struct BitmapInfoHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;  // FourCC
    uint32_t sizeImage = 0;
    bool operator==(const BitmapInfoHeader&) const = default;
};

// Video format block: VIDEOINFOHEADER.
struct VideoInfoHeader {
    MediaRect source;
    MediaRect target;
    uint32_t bitRate = 0;
    uint32_t bitErrorRate = 0;
    int64_t avgTimePerFrame = 0;  // 100-ns units
    BitmapInfoHeader bmiHeader;
    // The codec's private bytes, which follow the bitmap header in a file's
    // format block (biSize = 40 + extra.size()).
    std::vector<uint8_t> extra;
    bool operator==(const VideoInfoHeader&) const = default;
};

// Script format block: names the script type.
struct ScriptFormat {
    std::string scriptType;
    bool operator==(const ScriptFormat&) const = default;
};

using WmFormatBlock = std::variant<std::monostate, WaveFormat, VideoInfoHeader, ScriptFormat>;

struct WmMediaType {
    WmMajorType majorType = WmMajorType::Audio;
    // The first 32 bits of the standard base subtype
    // {xxxxxxxx-0000-0010-8000-00AA00389B71}: a wave format tag or a FourCC.
    uint32_t subtype = 0;
    bool fixedSizeSamples = false;
    bool temporalCompression = false;
    uint32_t sampleSize = 0;
    WmFormatBlock format;  // std::monostate: no format block

    const WaveFormat* Wave() const { return std::get_if<WaveFormat>(&format); }
    WaveFormat* Wave() { return std::get_if<WaveFormat>(&format); }
    const VideoInfoHeader* Video() const { return std::get_if<VideoInfoHeader>(&format); }
    VideoInfoHeader* Video() { return std::get_if<VideoInfoHeader>(&format); }
    bool operator==(const WmMediaType&) const = default;
};

struct WmStreamConfig {
    WmMajorType streamType = WmMajorType::Audio;
    uint16_t streamNumber = 0;  // 1 to 63 once configured
    std::string streamName;
    std::string connectionName;
    uint32_t bitrate = 0;  // bits a second
    uint32_t quality = 0;  // codec quality (video)
    int64_t maxKeyFrameSpacing = 0;  // 100-ns units (video)
    WmMediaType mediaType;

    // Fails with kMediaInvalidArg when the media type is not of the
    // stream's type.
    MediaResult SetMediaType(const WmMediaType& type);
    bool operator==(const WmStreamConfig&) const = default;
};

struct WmMutualExclusion {
    std::string type;  // exclusion type identifier
    std::vector<uint16_t> streams;
};

// Exclusion type "bit rate" and script type "two strings".
inline constexpr const char* kWmExclusionBitrate = "{D6E22A01-35DA-11D1-9034-00A0C90349BE}";
inline constexpr const char* kWmScriptTypeTwoStrings = "{82F38A70-C29F-11D1-97AD-00A0C95EA850}";
// Wave format tag of Windows Media Audio (version 2).
inline constexpr uint16_t kWaveFormatWma2 = 0x161;

struct WmProfile {
    std::string id;  // system profile identifier; empty for a built one
    uint32_t version = 0;
    std::string name;
    std::vector<WmStreamConfig> streams;
    std::vector<WmMutualExclusion> exclusions;

    // A fresh stream of the type, not yet part of the profile.
    WmStreamConfig CreateNewStream(WmMajorType type) const;
    // Appends the stream. kMediaInvalidArg when its number is outside 1 to
    // 63 or already used.
    MediaResult AddStream(const WmStreamConfig& stream);
    // Replaces the stream with the same number; kMediaInvalidArg when none.
    MediaResult ReconfigStream(const WmStreamConfig& stream);
    // The first stream of the type, or nullptr.
    const WmStreamConfig* FindStream(WmMajorType type) const;
};

}  // namespace platform
