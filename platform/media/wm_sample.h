#pragma once
// WmSample: one sample a Windows Media reader delivers or a writer takes:
// the compressed bytes as the file stores them, or a decoded video picture
// (4:2:0 as the codec gives it), with its stream, time and flags. The bytes
// and pictures are FFmpeg's reference-counted buffers, handed on without
// copying. Move-only; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/av_handles.h"

namespace platform {

// The sample starts a picture that can be decoded alone (a key frame).
inline constexpr uint32_t kWmSampleCleanPoint = 0x1;

class WmSample {
public:
    WmSample();
    ~WmSample();
    WmSample(WmSample&&) noexcept;
    WmSample& operator=(WmSample&&) noexcept;

    uint16_t streamNumber = 0;
    uint64_t time = 0;      // 100-ns units
    uint64_t duration = 0;  // 100-ns units
    uint32_t flags = 0;     // kWmSampleCleanPoint

    bool IsDecoded() const { return frame_ != nullptr; }
    // The compressed bytes; empty for a decoded picture.
    const uint8_t* Data() const;
    size_t Size() const;
    // A decoded picture's size, and its planes one after the other without
    // row padding (what a raw 4:2:0 file of the picture holds).
    int Width() const;
    int Height() const;
    std::vector<uint8_t> PackedPicture() const;

    // For the stand-in's reader and writer.
    AVPacket* Packet() const { return packet_.get(); }
    AVFrame* Frame() const { return frame_.get(); }
    void SetPacket(PacketPtr packet);
    void SetFrame(FramePtr frame);

private:
    PacketPtr packet_;
    FramePtr frame_;
};

}  // namespace platform
