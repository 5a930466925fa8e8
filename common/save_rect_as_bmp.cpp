#include <cstdio>
#include <memory>

#include "common/frame_canvas.h"
#include "common/jpeg_lib.h"
#include "platform/base/byte_order.h"

namespace common {

namespace {

// A 24-bit BMP file, little-endian:
//
//   offset  size  field
//        0     2  "BM"
//        2     4  file size: 54 + image size
//        6     4  two reserved zero words
//       10     4  pixel data offset: 54
//       14     4  header size: 40
//       18     4  width
//       22     4  height, negated: rows top to bottom
//       26     2  planes: 1
//       28     2  bits per pixel: 24
//       30     4  compression: 0 (uncompressed)
//       34     4  image size: rows of 3 x width bytes padded to 4, x height
//       38    16  resolutions and colour counts: 0
//       54        the rows
constexpr size_t kHeadersSize = 54;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool SaveRectAsBmp(const Rect& rect, const uint8_t* pixels, const std::string& path) {
    int w = 0;
    int h = 0;
    if (pixels == nullptr || !rect.SidesWithin(FrameCanvas::kMaxSide, w, h)) return false;
    const size_t rowBytes = JpegLib::RowBytes(w, false);
    const size_t pad = JpegLib::RowBytes(w, true) - rowBytes;
    const uint32_t imageSize = static_cast<uint32_t>((rowBytes + pad) * h);

    uint8_t headers[kHeadersSize] = {'B', 'M'};
    platform::WriteLe32(headers + 2, imageSize + kHeadersSize);
    platform::WriteLe32(headers + 10, kHeadersSize);
    platform::WriteLe32(headers + 14, 40);
    platform::WriteLe32(headers + 18, static_cast<uint32_t>(w));
    platform::WriteLe32(headers + 22, static_cast<uint32_t>(-h));
    platform::WriteLe16(headers + 26, 1);
    platform::WriteLe16(headers + 28, 24);
    platform::WriteLe32(headers + 34, imageSize);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    bool written = std::fwrite(headers, 1, kHeadersSize, file.get()) == kHeadersSize;
    const uint8_t zeros[3] = {};
    for (int row = 0; written && row < h; ++row) {
        written = std::fwrite(pixels, 1, rowBytes, file.get()) == rowBytes &&
                  std::fwrite(zeros, 1, pad, file.get()) == pad;
        pixels += rowBytes + pad;
    }
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace common
