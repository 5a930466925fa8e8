// Decodes arbitrary bytes as a record's payload. The first four bytes choose
// the record's rectangle (width and height, 1..1024 each, little-endian
// 16-bit values), the rest is the JPEG image. The output buffer is exactly
// the rectangle's picture, so a write past it is caught by AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/ijl_jpeg_lib.h"
#include "platform/base/byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static common::IJL_JpegLib codec(100, 24);  // one per player run: kept across inputs
    const int width = 1 + platform::ReadLe16(data) % 1024;
    const int height = 1 + platform::ReadLe16(data + 2) % 1024;
    const common::Rect rect{-width / 2, 7, width - width / 2, 7 + height};
    const size_t outSize = static_cast<size_t>(width) * height * 3;
    const auto out = std::make_unique_for_overwrite<uint8_t[]>(outSize);

    const int result = codec.Decode(rect, out.get(), outSize, data + 4, size - 4);
    if (result != common::JpegLib::kOk && result != common::JpegLib::kSizeMismatch &&
        result != common::JpegLib::kBadJpeg) {
        std::abort();
    }
    // One byte short of the picture is refused before anything is read.
    if (codec.Decode(rect, out.get(), outSize - 1, data + 4, size - 4) != common::JpegLib::kOutputTooSmall) {
        std::abort();
    }
    return 0;
}
