#pragma once
// VideoDecoder: libavcodec's decoder for one demuxed video stream, for a
// reader that delivers decoded pictures. Pictures stay in the codec's own
// pixel format (4:2:0 for Windows Media Video). Private to the media
// stand-in; one thread at a time.

#include <memory>
#include <vector>

#include "platform/media/av_handles.h"
#include "platform/media/media_result.h"
#include "platform/media/wm_profile.h"

namespace platform {

class VideoDecoder {
public:
    // A decoder for the video stream `config` describes (FourCC, size, the
    // codec's private bytes). Null and kMediaVideoCodecNotInstalled when
    // FFmpeg has no decoder for it or cannot open one.
    static std::unique_ptr<VideoDecoder> Open(const WmStreamConfig& config, MediaResult& result);
    ~VideoDecoder();

    // Forgets every picture it holds (before decoding from a new place).
    void Reset();
    // Decodes `packet` (null: gives out what is still held) and appends the
    // pictures that come out. Each picture carries the packet's pts. A
    // damaged packet gives no picture.
    void Decode(const AVPacket* packet, std::vector<FramePtr>& pictures);

private:
    VideoDecoder() = default;
    CodecContextPtr context_;
};

}  // namespace platform
