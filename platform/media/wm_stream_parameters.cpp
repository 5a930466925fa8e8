/*
 * Converts between FFmpeg's codec parameters and the profile model in both directions.
 * StreamConfigFromAvStream builds a WmStreamConfig with a WaveFormat or VideoInfoHeader from a
 * demuxed stream, and FillCodecParameters does the reverse so compressed samples can be written
 * unchanged. The codec's private bytes are copied both ways: out of the parameters into a vector,
 * and into a fresh padded FFmpeg allocation that the parameters then hold.
 */
#include "platform/media/wm_stream_parameters.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace platform {
namespace {

// A null pointer or a size of 0 or less both give an empty vector.
std::vector<uint8_t> ExtraData(const AVCodecParameters* parameters) {
    if (!parameters->extradata || parameters->extradata_size <= 0) return {};
    return {parameters->extradata, parameters->extradata + parameters->extradata_size};
}

// The zeroed padding past the data is there because FFmpeg's readers may read beyond
// extradata_size; an empty vector leaves the parameters' extradata as it was.
void SetExtraData(AVCodecParameters* parameters, const std::vector<uint8_t>& extra) {
    if (extra.empty()) return;
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata) throw std::bad_alloc();
    std::memcpy(parameters->extradata, extra.data(), extra.size());
    parameters->extradata_size = static_cast<int>(extra.size());
}

WmMediaType AudioType(const AVCodecParameters* parameters) {
    WaveFormat wave;
    // The codec tag is narrowed to 16 bits as the wave format tag, 0x161 for WMA v2.
    wave.formatTag = static_cast<uint16_t>(parameters->codec_tag);
    wave.channels = static_cast<uint16_t>(parameters->ch_layout.nb_channels);
    wave.samplesPerSec = static_cast<uint32_t>(parameters->sample_rate);
    // The demuxer keeps the format's byte rate as its bit rate.
    wave.avgBytesPerSec = static_cast<uint32_t>(parameters->bit_rate / 8);
    wave.blockAlign = static_cast<uint16_t>(parameters->block_align);
    wave.bitsPerSample = static_cast<uint16_t>(parameters->bits_per_coded_sample);
    wave.extra = ExtraData(parameters);

    WmMediaType type;
    type.majorType = WmMajorType::Audio;
    type.subtype = wave.formatTag;
    // Audio samples count as fixed size, with the block alignment as their size.
    type.fixedSizeSamples = true;
    type.sampleSize = wave.blockAlign;
    type.format = std::move(wave);
    return type;
}

WmMediaType VideoType(const AVCodecParameters* parameters) {
    VideoInfoHeader video;
    video.source = video.target = MediaRect{0, 0, parameters->width, parameters->height};
    video.bmiHeader.width = parameters->width;
    video.bmiHeader.height = parameters->height;
    video.bmiHeader.bitCount = static_cast<uint16_t>(parameters->bits_per_coded_sample);
    video.bmiHeader.compression = parameters->codec_tag;
    // FFmpeg skips the header's image size; its muxer writes this value.
    const uint64_t bits = parameters->bits_per_coded_sample ? parameters->bits_per_coded_sample : 24;
    // Computed in 64 bits and rounded up to whole bytes, with 0 bits a pixel counted as 24:
    // 160x120 at 24 bits gives (160*120*24 + 7) / 8 = 57,600.
    video.bmiHeader.sizeImage =
        static_cast<uint32_t>((uint64_t(uint32_t(parameters->width)) * uint32_t(parameters->height) * bits + 7) / 8);
    video.extra = ExtraData(parameters);

    WmMediaType type;
    type.majorType = WmMajorType::Video;
    type.subtype = video.bmiHeader.compression;
    // Sample size stays 0 for video, whose compressed pictures differ in size.
    type.temporalCompression = true;
    type.format = std::move(video);
    return type;
}

}  // namespace

bool StreamConfigFromAvStream(const AVStream* stream, WmStreamConfig& config) {
    // Returns before config is reset, so an attached picture leaves the caller's config untouched.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    const AVCodecParameters* parameters = stream->codecpar;
    // Resetting first keeps any field of an earlier configuration from surviving.
    config = WmStreamConfig{};
    config.streamNumber = static_cast<uint16_t>(stream->id);
    // A bit rate that is 0, negative or past 32 bits is stored as 0, which the reader's scan
    // replaces for video with the rate it measures.
    config.bitrate = parameters->bit_rate > 0 && parameters->bit_rate <= UINT32_MAX
                         ? static_cast<uint32_t>(parameters->bit_rate)
                         : 0;
    switch (parameters->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            config.streamType = WmMajorType::Audio;
            config.mediaType = AudioType(parameters);
            return true;
        case AVMEDIA_TYPE_VIDEO:
            config.streamType = WmMajorType::Video;
            config.mediaType = VideoType(parameters);
            // VideoType leaves the block's bit rate 0, so it takes the clamped stream rate here.
            config.mediaType.Video()->bitRate = config.bitrate;
            return true;
        default:
            // Command (script) streams and any other kind: their samples are
            // read, and a writer refuses a profile that holds them.
            config.streamType = WmMajorType::Script;
            config.mediaType.majorType = WmMajorType::Script;
            config.mediaType.format = ScriptFormat{};
            return true;
    }
}

bool FillCodecParameters(const WmStreamConfig& config, AVCodecParameters* parameters) {
    // A stream type that does not match its format block falls through to the audio test and then
    // to false.
    if (const VideoInfoHeader* video = config.mediaType.Video(); video && config.streamType == WmMajorType::Video) {
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_tag = video->bmiHeader.compression;
        const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
        // The FourCC is looked up in FFmpeg's RIFF video tags, so WMV2 selects the wmv2 codec; an
        // unknown tag gives AV_CODEC_ID_NONE.
        parameters->codec_id = av_codec_get_id(tags, parameters->codec_tag);
        parameters->width = video->bmiHeader.width;
        // A bitmap header may give a top-down picture a negative height, so the absolute value is
        // written.
        parameters->height = std::abs(video->bmiHeader.height);
        parameters->bits_per_coded_sample = video->bmiHeader.bitCount;
        parameters->bit_rate = config.bitrate;
        SetExtraData(parameters, video->extra);
        return true;
    }
    if (const WaveFormat* wave = config.mediaType.Wave(); wave && config.streamType == WmMajorType::Audio) {
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_tag = wave->formatTag;
        const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
        parameters->codec_id = av_codec_get_id(tags, parameters->codec_tag);
        parameters->sample_rate = static_cast<int>(wave->samplesPerSec);
        av_channel_layout_default(&parameters->ch_layout, wave->channels);
        // The inverse of AudioType's division by 8: 3,600 bytes a second become 28,800 bits.
        parameters->bit_rate = int64_t{wave->avgBytesPerSec} * 8;
        parameters->block_align = wave->blockAlign;
        parameters->bits_per_coded_sample = wave->bitsPerSample;
        SetExtraData(parameters, wave->extra);
        return true;
    }
    return false;
}

}  // namespace platform
