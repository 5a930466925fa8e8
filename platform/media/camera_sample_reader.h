#pragma once
// CameraSampleReader: a camera opened for a FilterGraph, read one decoded
// picture at a time and converted to 24-bit BGR (rows packed, top-down).
// Private to the media stand-in; FFmpeg stays in camera_sample_reader.cpp.
//
// One thread reads; `stopping` (set by another) makes a waiting read give up.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/av_handles.h"
#include "platform/media/base_filter.h"
#include "platform/media/frame_scaler.h"
#include "platform/media/media_device.h"

namespace platform {

class InputDevice;

class CameraSampleReader {
public:
    // Null and `why` set when the camera cannot be opened.
    static std::unique_ptr<CameraSampleReader> Open(const MediaDevice& camera, const std::atomic<bool>& stopping,
                                                    std::string& why);
    ~CameraSampleReader();

    // The next picture (its timeMs left 0), valid until the next call. False
    // when the camera ends or fails, or when stopping.
    bool Next(VideoSample& sample);

private:
    CameraSampleReader(std::unique_ptr<InputDevice> input, const std::atomic<bool>& stopping);
    // Converts the decoded frame into pixels_.
    bool Convert(const AVFrame* frame);

    std::unique_ptr<InputDevice> input_;
    const std::atomic<bool>& stopping_;
    PacketPtr packet_;
    FramePtr frame_;
    FrameScaler scaler_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    std::vector<uint8_t> pixels_;
    bool drained_ = false;  // the decoder has been flushed at the device's end
};

}  // namespace platform
