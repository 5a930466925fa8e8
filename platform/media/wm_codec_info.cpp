/*
 * Builds the fixed list of codecs the recorder offers: one WMA v2 audio codec with eleven rate,
 * channel and bitrate formats, and two Windows Media Video codecs with one format each. Each
 * format is a media type; for audio the block size comes from the bitrate and the WMA v2 frame
 * length at that sample rate.
 */
#include "platform/media/wm_codec_info.h"

#include "platform/media/media_device.h"

namespace platform {
namespace {

// Samples per WMA v2 frame at a sample rate (FFmpeg's ff_wma_get_frame_len_bits).
uint32_t Wma2FrameLength(uint32_t samplesPerSec) {
    if (samplesPerSec <= 16000) return 512;
    if (samplesPerSec <= 22050) return 1024;
    return 2048;
}

}  // namespace

WmMediaType MakeWma2Format(uint32_t samplesPerSec, uint16_t channels, uint32_t bitsPerSecond) {
    WaveFormat wave;
    wave.formatTag = kWaveFormatWma2;
    wave.channels = channels;
    wave.samplesPerSec = samplesPerSec;
    wave.avgBytesPerSec = bitsPerSecond / 8;
    // Bytes in one frame: bits per second times samples per frame, over 8 times the rate. Example:
    // 44100 Hz at 128000 bits/s gives 128000 * 2048 / (8 * 44100) = 743 bytes.
    wave.blockAlign = static_cast<uint16_t>(uint64_t{bitsPerSecond} * Wma2FrameLength(samplesPerSec) /
                                            (8 * uint64_t{samplesPerSec}));
    wave.bitsPerSample = 16;
    // Samples per block (4 bytes), encode options (2), super block align (4).
    wave.extra = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};

    WmMediaType type;
    type.majorType = WmMajorType::Audio;
    type.subtype = kWaveFormatWma2;
    type.fixedSizeSamples = true;
    // Fixed-size samples, each one block of blockAlign bytes.
    type.sampleSize = wave.blockAlign;
    type.format = std::move(wave);
    return type;
}

WmMediaType MakeVideoFormat(uint32_t fourCC) {
    VideoInfoHeader video;
    video.bmiHeader.compression = fourCC;
    WmMediaType type;
    type.majorType = WmMajorType::Video;
    type.subtype = fourCC;
    type.temporalCompression = true;
    type.format = video;
    return type;
}

WmCodecInfo WmCodecInfo::Installed() {
    WmCodecInfo info;
    WmCodec wma{"Windows Media Audio 9.2", {}};
    const struct {
        uint32_t rate;
        uint16_t channels;
        uint32_t bits;
    } formats[] = {
        {8000, 1, 8000},     {16000, 1, 16000},   {16000, 2, 16000},   {22050, 2, 20000},
        {32000, 2, 32000},   {32000, 2, 40000},   {44100, 2, 48000},   {44100, 2, 64000},
        {44100, 2, 96000},   {44100, 2, 128000},  {48000, 2, 128000},
    };
    for (const auto& f : formats) wma.formats.push_back(MakeWma2Format(f.rate, f.channels, f.bits));
    info.audioCodecs.push_back(std::move(wma));

    // Each video codec offers one format with only its FourCC set; the other header fields keep
    // their defaults.
    info.videoCodecs.push_back({"Windows Media Video 8", {MakeVideoFormat(MakeFourCC('W', 'M', 'V', '2'))}});
    info.videoCodecs.push_back({"Windows Media Video 7", {MakeVideoFormat(MakeFourCC('W', 'M', 'V', '1'))}});
    return info;
}

}  // namespace platform
