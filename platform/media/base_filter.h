#pragma once
// Filters of another library in a FilterGraph. A filter is a component
// (platform/com) made by its CLSID; the graph drives its state through
// IBaseFilter and, once the capture graph builder has rendered a camera's
// stream into it, hands it every decoded picture through IVideoSampleSink,
// the filter's video input.
//
// Threads: the graph calls Run, Pause and Stop one at a time, from whichever
// thread controls the graph; ReceiveVideo comes from the graph's capture
// thread at the same time. A filter must accept calls from any thread.

#include <cstdint>

#include "platform/com/unknown.h"

namespace platform {

// {56A86895-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr com::IID IID_IBaseFilter{0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {5C0B6E2A-7F31-4D8E-9A4B-1E2D3C4B5A69}
inline constexpr com::IID IID_IVideoSampleSink{0x5C0B6E2A, 0x7F31, 0x4D8E, {0x9A, 0x4B, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69}};

class IBaseFilter : public com::IUnknown {
public:
    // The graph's state changes: the filter stops (ends what it produces),
    // pauses (holds) or runs.
    virtual com::HRESULT Stop() = 0;
    virtual com::HRESULT Pause() = 0;
    virtual com::HRESULT Run() = 0;

protected:
    ~IBaseFilter() = default;
};

// One camera picture: 24-bit BGR, `height` rows of `stride` bytes from the
// top, valid for the duration of the call only.
struct VideoSample {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    // Milliseconds of running since the graph left the stopped state, the
    // paused spans left out.
    int64_t timeMs = 0;
};

class IVideoSampleSink : public com::IUnknown {
public:
    // A picture, while the graph runs. The result is not looked at.
    virtual com::HRESULT ReceiveVideo(const VideoSample& sample) = 0;

protected:
    ~IVideoSampleSink() = default;
};

}  // namespace platform
