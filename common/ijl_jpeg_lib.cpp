#include "common/ijl_jpeg_lib.h"

#include <turbojpeg.h>

#include <climits>
#include <cstring>
#include <new>

#include "platform/base/text_error.h"

namespace common {

namespace {

// An image with an absurd number of progressive scans is refused rather
// than decoded for minutes. Warnings do not stop the decoder: see Decode.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

}  // namespace

IJL_JpegLib::IJL_JpegLib(int quality, int bitsPerPixel)
    : JpegLib(quality, bitsPerPixel),
      compressor_(TjHandle::Kind::Compressor),
      decompressor_(TjHandle::Kind::Decompressor) {
    if (!Init()) throw platform::TextError("初始化jpeg库失败!");
}

bool IJL_JpegLib::Init() {
    return bitsPerPixel_ == 24 && compressor_.IsValid() && decompressor_.IsValid();
}

size_t IJL_JpegLib::MaxEncodedSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    const unsigned long bound = tjBufSize(width, height, TJSAMP_420);
    return bound == static_cast<unsigned long>(-1) ? 0 : bound;
}

bool IJL_JpegLib::ReserveEncodeBuffer(size_t size) {
    if (size <= encodeBufferSize_) return true;
    encodeBuffer_.reset(new (std::nothrow) uint8_t[size]);
    encodeBufferSize_ = encodeBuffer_ ? size : 0;
    return encodeBuffer_ != nullptr;
}

int IJL_JpegLib::Encode(const Rect& rect, const uint8_t* pixels, uint8_t* out, size_t outCapacity, bool padRows) {
    int width = 0;
    int height = 0;
    if (!rect.SidesWithin(kMaxSide, width, height) || pixels == nullptr || out == nullptr) return 0;
    const size_t bound = MaxEncodedSize(width, height);
    if (bound == 0) return 0;

    // Told not to reallocate, TurboJPEG takes the buffer to hold the worst
    // case. A smaller caller buffer is served through our own, and the image
    // is copied over only when it fits.
    uint8_t* target = out;
    if (outCapacity < bound) {
        if (!ReserveEncodeBuffer(bound)) return 0;
        target = encodeBuffer_.get();
    }
    unsigned long jpegSize = bound;
    const int pitch = static_cast<int>(RowBytes(width, padRows));
    if (tjCompress2(compressor_.get(), pixels, width, pitch, height, TJPF_BGR, &target, &jpegSize, TJSAMP_420,
                    quality_, TJFLAG_NOREALLOC) != 0) {
        return 0;
    }
    if (jpegSize > outCapacity || jpegSize > INT_MAX) return 0;
    if (target != out) std::memcpy(out, target, jpegSize);
    return static_cast<int>(jpegSize);
}

int IJL_JpegLib::Decode(const Rect& rect, uint8_t* out, size_t outCapacity, const uint8_t* jpeg, size_t size) {
    int width = 0;
    int height = 0;
    if (!rect.SidesWithin(kMaxSide, width, height)) return kBadRect;
    const size_t pitch = RowBytes(width, false);
    if (out == nullptr || outCapacity < pitch * static_cast<size_t>(height)) return kOutputTooSmall;
    if (jpeg == nullptr || size == 0) return kBadJpeg;

    // TurboJPEG scales an image of another size to fit the size asked for,
    // so the header is checked first: a record whose image does not match
    // its rectangle is refused.
    int jpegWidth = 0;
    int jpegHeight = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decompressor_.get(), jpeg, size, &jpegWidth, &jpegHeight, &subsampling, &colorspace) !=
        0) {
        return kBadJpeg;
    }
    // Tables without an image also pass the header read, with no size.
    if (jpegWidth < 1 || jpegHeight < 1) return kBadJpeg;
    if (jpegWidth != width || jpegHeight != height) return kSizeMismatch;
    // Damage the decoder recovers from is only a warning: a payload that
    // lacks its end marker (a stored recording whose last byte went missing)
    // still decodes to the whole picture, and corrupt data further on
    // leaves grey where it lies, so the rectangle is shown rather than
    // dropped. Only a fatal error refuses the image (TurboJPEG counts a
    // fatal error that follows a warning as a warning: that picture is only
    // partly decoded). Either way it writes no more than height rows of
    // pitch bytes, which out holds.
    if (tjDecompress2(decompressor_.get(), jpeg, size, out, width, static_cast<int>(pitch), height, TJPF_BGR,
                      kDecodeFlags) != 0 &&
        tjGetErrorCode(decompressor_.get()) != TJERR_WARNING) {
        return kBadJpeg;
    }
    return kOk;
}

}  // namespace common
