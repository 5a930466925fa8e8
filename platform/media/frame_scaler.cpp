/*
 * Turns decoded FFmpeg frames into a fixed target size and pixel format. Prepare builds a key from
 * the source size, format and range and the target, and makes a new swscale context only when that
 * key changes; JPEG pixel formats are first mapped to their plain twins with full range set. Scale
 * then runs the current context over the whole picture, so Prepare must have succeeded for that
 * frame first.
 */
#include "platform/media/frame_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace platform {
namespace {

// The JPEG pixel formats are their plain twins with the range given
// separately; swscale wants them that way.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange) {
    // fullRange is only ever raised here, so a plain format already marked full range stays full
    // range.
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
        default: return format;
    }
}

}  // namespace

bool FrameScaler::Prepare(const AVFrame* frame, int width, int height, int format) {
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = PlainFormat(static_cast<AVPixelFormat>(frame->format), fullRange);
    // The key holds the frame's own format, not the plain twin, so switching between YUVJ420P and
    // full-range YUV420P makes a new context.
    const Key key{frame->width, frame->height, frame->format, fullRange, width, height, format};
    if (context_ && key == key_) return true;
    context_.reset(sws_getContext(frame->width, frame->height, source, width, height,
                                  static_cast<AVPixelFormat>(format), SWS_BILINEAR, nullptr, nullptr, nullptr));
    // On failure context_ is null and key_ is kept, so the next Prepare tries again rather than
    // matching the old key.
    if (!context_) return false;
    if (fullRange) {
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(context_.get(), &inverse, &sourceRange, &table, &targetRange, &brightness,
                                     &contrast, &saturation) >= 0) {
            // Only the source range is set to full; the other colour details stay as swscale
            // reported them, and if they cannot be read the context keeps its default range.
            sws_setColorspaceDetails(context_.get(), inverse, 1, table, targetRange, brightness, contrast,
                                     saturation);
        }
    }
    key_ = key;
    return true;
}

void FrameScaler::Scale(const AVFrame* frame, uint8_t* const planes[], const int strides[]) {
    sws_scale(context_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
}

}  // namespace platform
