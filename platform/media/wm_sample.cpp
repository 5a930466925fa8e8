/*
 * Gives a sample's contents through whichever of its two FFmpeg holders is set, a compressed
 * packet or a decoded frame, never both, since each setter clears the other. The accessors give
 * null, 0 or an empty vector for the holder that is absent.
 */
#include "platform/media/wm_sample.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace platform {

WmSample::WmSample() = default;
WmSample::~WmSample() = default;
WmSample::WmSample(WmSample&&) noexcept = default;
WmSample& WmSample::operator=(WmSample&&) noexcept = default;

const uint8_t* WmSample::Data() const { return packet_ ? packet_->data : nullptr; }

size_t WmSample::Size() const { return packet_ ? static_cast<size_t>(packet_->size) : 0; }

int WmSample::Width() const { return frame_ ? frame_->width : 0; }

int WmSample::Height() const { return frame_ ? frame_->height : 0; }

std::vector<uint8_t> WmSample::PackedPicture() const {
    if (!frame_) return {};
    const auto format = static_cast<AVPixelFormat>(frame_->format);
    // Alignment 1 drops each row's padding: a 4:2:0 picture of 176x144 packs to 176*144*3/2 =
    // 38,016 bytes. An error size gives an empty vector.
    const int size = av_image_get_buffer_size(format, frame_->width, frame_->height, 1);
    if (size <= 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    av_image_copy_to_buffer(bytes.data(), size, frame_->data, frame_->linesize, format, frame_->width,
                            frame_->height, 1);
    return bytes;
}

void WmSample::SetPacket(PacketPtr packet) {
    packet_ = std::move(packet);
    frame_.reset();
}

void WmSample::SetFrame(FramePtr frame) {
    frame_ = std::move(frame);
    packet_.reset();
}

}  // namespace platform
