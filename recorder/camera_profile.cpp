/*
 * Turns a camera entry's quality into stream parameters and builds a custom Windows Media profile
 * from them. CreateCustomProfile builds into a local profile: AddAudioStream, then AddVideoStream
 * for each video entry, then the exclusion and script helpers. It stops at the first failing
 * result. The stream helpers search the manager's installed codec formats, fill a media type and
 * pass through ConfigureStream before adding the stream.
 */
#include "recorder/camera_profile.h"

#include "platform/media/media_device.h"

namespace recorder {

using platform::MediaResult;
using platform::WmMajorType;
using platform::WmMediaType;
using platform::WmProfile;
using platform::WmProfileManager;
using platform::WmStreamConfig;

namespace {

constexpr uint32_t kCustomProfileVersion = 0x70000;
// Video streams are numbered from 2, so this cap keeps the last video stream at 64 and a script
// stream at 65 at most.
constexpr uint32_t kMaxVideoStreams = 63;
// Media times count 100-ns units, so one second is ten million.
constexpr int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units

}  // namespace

std::optional<CameraQualityRow> CameraQualityValues(int32_t quality) {
    static constexpr CameraQualityRow kRows[] = {
        {8000, 8000, 1, 131072},
        {16000, 16000, 2, 262144},
        {32000, 32000, 2, 524288},
        {32000, 32000, 2, 2097152},
    };
    // Quality indexes the table directly: quality 2 gives 32,000 bit/s stereo audio at 32,000 Hz
    // and 524,288 bit/s video.
    if (quality < 0 || quality > 3) return std::nullopt;
    return kRows[quality];
}

std::optional<AudioStreamParams> CameraAudioParams(int32_t quality) {
    const auto row = CameraQualityValues(quality);
    if (!row) return std::nullopt;
    return AudioStreamParams{row->audioBitrate, platform::kWaveFormatWma2, row->audioSampleRate, row->audioChannels};
}

std::optional<VideoStreamParams> CameraVideoParams(int32_t quality, int32_t width, int32_t height) {
    const auto row = CameraQualityValues(quality);
    if (!row) return std::nullopt;
    VideoStreamParams video;
    video.fourCC = platform::MakeFourCC('W', 'M', 'V', '1');
    video.bitrate = row->videoBitrate;
    video.height = height;
    video.width = width;
    video.framesPerSecond = 30;
    // Quality 0 gives 30; quality 3 gives 120.
    video.quality = static_cast<uint32_t>(quality + 1) * 30;
    video.keyFrameSeconds = 20;
    return video;
}

std::optional<std::string> CameraOnlyProfileId(int32_t quality) {
    if (quality == 0) return std::string(platform::kWmProfileV80_288VideoOnly);
    // Quality 4 has a system profile here, although CameraQualityValues has no row for it.
    if (quality >= 1 && quality <= 4) return std::string(platform::kWmProfileV80_56VideoOnly);
    return std::nullopt;
}

MediaResult CreateCustomProfile(const AudioStreamParams* audio, std::optional<uint32_t> scriptBitrate,
                                uint32_t videoCount, const VideoStreamParams* video, WmProfile* profile) {
    // The video array may be null only when no video stream is asked for.
    if (!audio || !profile || videoCount > kMaxVideoStreams || (videoCount > 0 && !video)) {
        return platform::kMediaInvalidArg;
    }
    const WmProfileManager manager;
    WmProfile built = manager.CreateEmptyProfile(kCustomProfileVersion);
    built.name = "Custom Profile";

    // With video, the audio search prefers the smallest block alignment; without video it prefers
    // the largest.
    MediaResult result = AddAudioStream(audio->formatTag, audio->bitrate, audio->sampleRate, audio->channels,
                                        videoCount > 0, built, manager);
    // The loop ends at the first failure, so later streams are not added; entry 0 becomes stream
    // 2, entry 1 stream 3.
    for (uint32_t i = 0; platform::MediaSucceeded(result) && i < videoCount; ++i) {
        const VideoStreamParams& v = video[i];
        result = AddVideoStream(built, manager, static_cast<uint16_t>(i + 2), v.fourCC, v.bitrate, v.width, v.height,
                                v.framesPerSecond, v.quality, v.keyFrameSeconds);
    }
    // With a single video stream no exclusion is added.
    if (platform::MediaSucceeded(result) && videoCount > 1) result = AddBitrateExclusion(built, videoCount);
    if (platform::MediaSucceeded(result) && scriptBitrate) {
        // The script stream follows the last video stream: with one video stream it is stream 3,
        // with none it is stream 2.
        result = AddScriptStream(built, static_cast<uint16_t>(videoCount + 2), *scriptBitrate);
    }
    if (platform::MediaSucceeded(result)) *profile = std::move(built);
    return result;
}

MediaResult AddAudioStream(uint32_t formatTag, uint32_t bitrate, uint32_t sampleRate, uint32_t channels,
                           bool preferSmallBlockAlign, WmProfile& profile, const WmProfileManager& manager) {
    const platform::WaveFormat* kept = nullptr;
    for (const platform::WmCodec& codec : manager.CodecInfo().audioCodecs) {
        for (const WmMediaType& format : codec.formats) {
            const platform::WaveFormat* wave = format.Wave();
            // One audio format without a wave format ends the whole search with kMediaFail, even
            // when a matching format was already kept.
            if (!wave) return platform::kMediaFail;
            // This is the format's rate in bits a second less the asked rate, in 64 bits so
            // neither side can wrap. Asking 32,000 against 4,000 bytes a second gives 0 and
            // matches; against 4,032 it gives 256 and does not.
            const int64_t difference = int64_t{wave->avgBytesPerSec} * 8 - int64_t{bitrate};
            const bool matches = wave->formatTag == formatTag && wave->samplesPerSec == sampleRate &&
                                 wave->channels == channels && difference > -250 && difference < 250;
            if (!matches) continue;
            // Ties go to the later format.
            if (!kept || (preferSmallBlockAlign ? wave->blockAlign <= kept->blockAlign
                                                : wave->blockAlign >= kept->blockAlign)) {
                kept = wave;
            }
        }
    }
    if (!kept) return platform::kMediaAudioCodecNotInstalled;

    WmMediaType type;
    type.majorType = WmMajorType::Audio;
    // The stream takes the kept format's own tag, and its block alignment as the fixed sample
    // size.
    type.subtype = kept->formatTag;
    type.fixedSizeSamples = true;
    type.temporalCompression = false;
    type.sampleSize = kept->blockAlign;
    type.format = *kept;
    WmStreamConfig stream = profile.CreateNewStream(WmMajorType::Audio);
    // The stream's bit rate is the kept format's, not the asked one, so it may differ from
    // `bitrate` by up to 249.
    MediaResult result = ConfigureStream(stream, 1, "Audio Stream", "Audio", kept->avgBytesPerSec * 8, type);
    if (platform::MediaSucceeded(result)) result = profile.AddStream(stream);
    return result;
}

MediaResult AddVideoStream(WmProfile& profile, const WmProfileManager& manager, uint16_t streamNumber,
                           uint32_t fourCC, uint32_t bitrate, int32_t width, int32_t height, uint32_t framesPerSecond,
                           uint32_t quality, uint32_t keyFrameSeconds) {
    // The frame duration divides by the rate.
    if (framesPerSecond == 0) return platform::kMediaInvalidArg;
    const WmMediaType* found = nullptr;
    for (const platform::WmCodec& codec : manager.CodecInfo().videoCodecs) {
        for (const WmMediaType& format : codec.formats) {
            // Formats without a video header are passed over; the first match across all codecs,
            // in codec order, wins.
            if (format.Video() && format.Video()->bmiHeader.compression == fourCC) {
                found = &format;
                break;
            }
        }
        if (found) break;
    }
    if (!found) return platform::kMediaVideoCodecNotInstalled;

    WmMediaType type = *found;
    platform::VideoInfoHeader& info = *type.Video();
    info.bitRate = bitrate;
    // Source and target rectangles get the frame's width and height as their right and bottom
    // edges.
    info.source.right = info.target.right = width;
    info.source.bottom = info.target.bottom = height;
    info.bmiHeader.width = width;
    info.bmiHeader.height = height;
    // At 30 frames a second a frame lasts 333,333 units; the remainder is dropped.
    info.avgTimePerFrame = kUnitsPerSecond / framesPerSecond;

    WmStreamConfig stream = profile.CreateNewStream(WmMajorType::Video);
    stream.quality = quality;
    // Seconds become 100-ns units in 64 bits: 20 s gives 200,000,000.
    stream.maxKeyFrameSpacing = int64_t{keyFrameSeconds} * kUnitsPerSecond;
    MediaResult result = ConfigureStream(stream, streamNumber, "Video Stream", "Video", bitrate, type);
    if (platform::MediaSucceeded(result)) result = profile.AddStream(stream);
    return result;
}

MediaResult ConfigureStream(WmStreamConfig& stream, uint16_t streamNumber, const std::string& streamName,
                            const std::string& connectionName, uint32_t bitrate, const WmMediaType& mediaType) {
    stream.streamNumber = streamNumber;
    stream.streamName = streamName;
    stream.connectionName = connectionName;
    stream.bitrate = bitrate;
    // Only setting the media type can give a failing result here.
    return stream.SetMediaType(mediaType);
}

MediaResult AddBitrateExclusion(WmProfile& profile, uint32_t count) {
    platform::WmMutualExclusion exclusion;
    exclusion.type = platform::kWmExclusionBitrate;
    // Streams 2 to count + 1 are the video stream numbers CreateCustomProfile assigns; count 3
    // lists 2, 3 and 4.
    for (uint32_t number = 2; number <= count + 1; ++number) exclusion.streams.push_back(static_cast<uint16_t>(number));
    profile.exclusions.push_back(std::move(exclusion));
    // Appending the exclusion has no failing path, so the result is kMediaOk.
    return platform::kMediaOk;
}

MediaResult AddScriptStream(WmProfile& profile, uint16_t streamNumber, uint32_t bitrate) {
    WmMediaType type;
    type.majorType = WmMajorType::Script;
    type.fixedSizeSamples = false;
    // No installed format is searched for: the script media type is built outright, so this fails
    // only when configuring or adding the stream fails.
    type.format = platform::ScriptFormat{platform::kWmScriptTypeTwoStrings};
    WmStreamConfig stream = profile.CreateNewStream(WmMajorType::Script);
    MediaResult result = ConfigureStream(stream, streamNumber, "Script Stream", "Script", bitrate, type);
    if (platform::MediaSucceeded(result)) result = profile.AddStream(stream);
    return result;
}

}  // namespace recorder
