#pragma once
// JpegLib: the codec every JPEG image of the suite goes through (the payload
// of a screen-rectangle record, on disk and on the capture server's stream).
//
// Pictures are 24-bit BGR (blue, green, red), rows top to bottom, exactly the
// rectangle's width x height. JPEG images are baseline, three YCbCr
// components with the chroma halved in both directions (4:2:0), at the
// quality given at construction.
//
// An object is used by one thread at a time. Each call sets everything it
// relies on, so no call changes the outcome of a later one.

#include <cstddef>
#include <cstdint>

#include "common/tag_index.h"

namespace common {

class JpegLib {
public:
    // Decode results. 0 is success; every failure is negative.
    static constexpr int kOk = 0;
    static constexpr int kBadRect = -1;         // empty, inverted or larger than a JPEG can be
    static constexpr int kOutputTooSmall = -2;  // out holds fewer than width x height x 3 bytes
    static constexpr int kSizeMismatch = -3;    // the image is not exactly the rectangle's size
    static constexpr int kBadJpeg = -4;         // not a JPEG image the codec can read

    // The largest side a JPEG image may have.
    static constexpr int kMaxSide = 65500;

    // quality is clamped to 1..100 (it may come from a settings file).
    JpegLib(int quality, int bitsPerPixel);
    virtual ~JpegLib() = default;
    JpegLib(const JpegLib&) = delete;
    JpegLib& operator=(const JpegLib&) = delete;

    // Encodes the picture covering rect into out, which holds outCapacity
    // bytes. Rows of pixels are packed (width x 3 bytes), or padded to a
    // multiple of four bytes when padRows is true (the layout of a
    // device-independent bitmap). Returns the number of JPEG bytes written,
    // or 0 on failure, including an image that would not fit in outCapacity;
    // out is never written past outCapacity.
    virtual int Encode(const Rect& rect, const uint8_t* pixels, uint8_t* out, size_t outCapacity,
                       bool padRows) = 0;

    // Decodes the JPEG image jpeg[0..size) into out, which holds outCapacity
    // bytes, as rect's width x height pixels with packed rows. The image must
    // be exactly that size; it is never scaled. Returns kOk or one of the
    // negative results above. Damage the decoder recovers from (a missing
    // end marker, corrupt data it resynchronises past) still gives kOk with
    // what could be decoded. After a failure out holds undefined pixels,
    // but nothing past outCapacity is written.
    virtual int Decode(const Rect& rect, uint8_t* out, size_t outCapacity, const uint8_t* jpeg,
                       size_t size) = 0;

    int quality() const { return quality_; }
    int bitsPerPixel() const { return bitsPerPixel_; }

    // Bytes per row of a picture width pixels wide: packed, or padded to a
    // multiple of four bytes.
    static size_t RowBytes(int width, bool padded);

protected:
    int quality_;
    int bitsPerPixel_;
};

}  // namespace common
