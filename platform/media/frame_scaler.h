#pragma once
// FrameScaler: converts decoded pictures to one size and pixel format with
// swscale, keeping its context while the pictures keep their size, pixel
// format and range. Pictures in a JPEG ("full range") pixel format, or
// marked full range, are read as full range, as MJPEG cameras deliver them.
// Private to the media stand-in; FFmpeg stays in frame_scaler.cpp.
//
// One thread at a time.

#include <cstdint>

#include "platform/media/av_handles.h"

namespace platform {

class FrameScaler {
public:
    // Makes the context for turning `frame` into `width` x `height` pictures
    // of `format` (an AVPixelFormat), unless the last one does. False when
    // swscale cannot convert them.
    bool Prepare(const AVFrame* frame, int width, int height, int format);
    // Converts `frame`, for which Prepare has just returned true, into the
    // planes of the target.
    void Scale(const AVFrame* frame, uint8_t* const planes[], const int strides[]);

private:
    struct Key {
        int sourceWidth = 0;
        int sourceHeight = 0;
        int sourceFormat = -1;
        bool fullRange = false;
        int width = 0;
        int height = 0;
        int format = -1;
        bool operator==(const Key&) const = default;
    };

    SwsPtr context_;
    Key key_;
};

}  // namespace platform
