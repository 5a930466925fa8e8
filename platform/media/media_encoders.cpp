/*
 * Picks the FFmpeg encoder for a Windows Media stream by its media type, fills a codec context
 * from the stream's format and opens it. Allocate finds and allocates the encoder, OpenVideo or
 * OpenAudio copy size, rate and bit rate into the context, and Open sets the header flag and opens
 * it; each step returns null with `why` set on failure. EncoderMatchesPrivateBytes opens the same
 * encoder with out-of-band headers and compares the header bytes it writes with the codec private
 * bytes of the stream's format.
 */
#include "platform/media/media_encoders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/media/av_library.h"
#include "platform/media/media_device.h"
#include "platform/media/wmv2_private_bytes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace platform {
namespace {

CodecContextPtr Allocate(const char* name, std::string& why, const AVCodec** codec) {
    *codec = avcodec_find_encoder_by_name(name);
    if (!*codec) {
        why = std::string("no FFmpeg encoder ") + name;
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(*codec));
    // Out of memory throws rather than returning null, so a null result here always means the
    // encoder is missing and `why` is set.
    if (!context) throw std::bad_alloc();
    return context;
}

CodecContextPtr Open(CodecContextPtr context, const AVCodec* codec, bool globalHeader, std::string& why) {
    // The flag must be set before avcodec_open2, since the encoder writes its header into
    // extradata while opening.
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int error = avcodec_open2(context.get(), codec, nullptr);
    if (error < 0) {
        why = std::string("cannot open ") + codec->name + ": " + AvErrorText(error);
        return nullptr;
    }
    return context;
}

CodecContextPtr OpenVideo(const WmStreamConfig& stream, const std::string& name, bool globalHeader,
                          std::string& why) {
    const VideoInfoHeader* video = stream.mediaType.Video();
    const int width = video->bmiHeader.width;
    // A negative bitmap height marks a top-down picture; the absolute value is its height.
    const int height = std::abs(video->bmiHeader.height);
    if (width <= 0 || height <= 0 || video->avgTimePerFrame <= 0) {
        why = "video stream without size or frame rate";
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    CodecContextPtr context = Allocate(name.c_str(), why, &codec);
    if (!context) return nullptr;
    // Rate control reads the time base as the frame rate, so the time base
    // is one frame; frames are numbered, not timed in milliseconds.
    const int fps = std::max(1, static_cast<int>(std::lround(10'000'000.0 / video->avgTimePerFrame)));
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, fps};
    context->framerate = AVRational{fps, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = stream.bitrate;
    if (stream.maxKeyFrameSpacing > 0) {
        // The spacing is cut to whole seconds before multiplying: 30,000,000 at 30 fps gives 90
        // frames, 15,000,000 gives 30, and under 10,000,000 gives 0, raised to 1.
        context->gop_size = static_cast<int>(std::max<int64_t>(1, stream.maxKeyFrameSpacing / 10'000'000 * fps));
    }
    if (name == "wmv2") {
        // Only the loop filter is taken from the private bytes; unreadable bytes leave it off.
        const std::optional<Wmv2PrivateBytes> wanted = ParseWmv2PrivateBytes(video->extra);
        if (wanted && wanted->LoopFilter()) context->flags |= AV_CODEC_FLAG_LOOP_FILTER;
    }
    return Open(std::move(context), codec, globalHeader, why);
}

CodecContextPtr OpenAudio(const WmStreamConfig& stream, const std::string& name, bool globalHeader,
                          std::string& why) {
    const WaveFormat* wave = stream.mediaType.Wave();
    if (wave->samplesPerSec == 0 || wave->channels == 0 || wave->channels > 2) {
        why = "audio stream without rate or with more than two channels";
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    CodecContextPtr context = Allocate(name.c_str(), why, &codec);
    if (!context) return nullptr;
    context->sample_rate = static_cast<int>(wave->samplesPerSec);
    av_channel_layout_default(&context->ch_layout, wave->channels);
    // Uses the first sample format the encoder lists, or planar float when it lists none.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // Audio bit rates are raised to the minimum, so 16000 becomes 24000.
    context->bit_rate = EncodedBitrate(stream);
    context->time_base = AVRational{1, context->sample_rate};
    return Open(std::move(context), codec, globalHeader, why);
}

}  // namespace

std::string EncoderNameFor(const WmMediaType& type) {
    if (type.majorType == WmMajorType::Video && type.Video()) {
        const uint32_t fourCC = type.Video()->bmiHeader.compression;
        // The compression field is compared with FourCCs built by MakeFourCC; any other value
        // falls through to an empty name.
        if (fourCC == MakeFourCC('W', 'M', 'V', '1')) return "wmv1";
        if (fourCC == MakeFourCC('W', 'M', 'V', '2')) return "wmv2";
    }
    if (type.majorType == WmMajorType::Audio && type.Wave() && type.Wave()->formatTag == kWaveFormatWma2) {
        return "wmav2";
    }
    return {};
}

uint32_t EncodedBitrate(const WmStreamConfig& stream) {
    if (stream.streamType == WmMajorType::Audio) return std::max(stream.bitrate, kWmaMinimumBitrate);
    return stream.bitrate;
}

CodecContextPtr OpenStreamEncoder(const WmStreamConfig& stream, bool globalHeader, std::string& why) {
    EnsureMediaLibraries();
    const std::string name = EncoderNameFor(stream.mediaType);
    // An empty name covers every media type outside the table, including a video or audio type
    // without its format block.
    if (name.empty()) {
        why = "stream " + std::to_string(stream.streamNumber) + " has no encoder";
        return nullptr;
    }
    if (stream.streamType == WmMajorType::Video) return OpenVideo(stream, name, globalHeader, why);
    return OpenAudio(stream, name, globalHeader, why);
}

bool EncoderMatchesPrivateBytes(const WmStreamConfig& stream, std::string& why) {
    const VideoInfoHeader* video = stream.mediaType.Video();
    if (!video) {
        why = "not a video stream";
        return false;
    }
    // Opened with a global header so the encoder's header bytes land in extradata for the
    // comparison.
    const CodecContextPtr encoder = OpenStreamEncoder(stream, true, why);
    if (!encoder) return false;
    std::vector<uint8_t> written;
    if (encoder->extradata && encoder->extradata_size > 0) {
        written.assign(encoder->extradata, encoder->extradata + encoder->extradata_size);
    }
    if (EncoderNameFor(stream.mediaType) == "wmv2") {
        const std::optional<Wmv2PrivateBytes> wanted = ParseWmv2PrivateBytes(video->extra);
        const std::optional<Wmv2PrivateBytes> made = ParseWmv2PrivateBytes(written);
        // For WMV2 only the coding tools must agree; if either side's bytes cannot be parsed the
        // stream counts as not matching.
        if (wanted && made && wanted->codingTools == made->codingTools) return true;
        why = "FFmpeg's WMV2 encoder cannot use the stream's coding tools";
        return false;
    }
    // Other codecs need the exact same bytes; an encoder that writes no header matches only a
    // format with no private bytes.
    if (written == video->extra) return true;
    why = "the encoder's codec private bytes differ from the stream's";
    return false;
}

}  // namespace platform
