#pragma once
// IJL_JpegLib: the suite's one JPEG codec, on libjpeg-turbo.
//
// Settings (fixed for every instance): BGR pixels, 24 bits per pixel, rows
// top to bottom; baseline JPEG, YCbCr 4:2:0; the quality given to the
// constructor, clamped to 1..100.
//
// The compressor and decompressor are made once, by the constructor, and
// kept. Encoding into a buffer smaller than MaxEncodedSize goes through a
// buffer of the object's own, which only grows (to the largest image seen);
// nothing else is allocated per image.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/jpeg_lib.h"
#include "common/tj_handle.h"

namespace common {

class IJL_JpegLib : public JpegLib {
public:
    // Throws platform::TextError("初始化jpeg库失败!") when the codec cannot be
    // set up; bitsPerPixel must be 24.
    IJL_JpegLib(int quality, int bitsPerPixel);
    ~IJL_JpegLib() override = default;

    int Encode(const Rect& rect, const uint8_t* pixels, uint8_t* out, size_t outCapacity, bool padRows) override;
    int Decode(const Rect& rect, uint8_t* out, size_t outCapacity, const uint8_t* jpeg, size_t size) override;

    // The most bytes an image of width x height can take; an output buffer of
    // this size never makes Encode fail for lack of room (and needs no copy).
    // 0 for an empty or impossible size.
    static size_t MaxEncodedSize(int width, int height);

private:
    bool Init();
    bool ReserveEncodeBuffer(size_t size);

    TjHandle compressor_;
    TjHandle decompressor_;
    std::unique_ptr<uint8_t[]> encodeBuffer_;
    size_t encodeBufferSize_ = 0;
};

}  // namespace common
