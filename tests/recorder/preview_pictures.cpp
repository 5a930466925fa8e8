/*
 * Makes preview test pictures: Make paints a seeded pattern, encodes it as a JPEG and decodes that
 * back, so tests compare windows with what the codec yields rather than with the painted pixels.
 * Record, ScreenWire and CameraWire wrap that same JPEG as a record or as framed bytes, and Shows
 * and WindowShows compare a window's pixels byte for byte.
 */
#include "tests/recorder/preview_pictures.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/server_message.h"
#include "platform/ui/testing.h"
#include "tests/common/recording_test_files.h"

namespace recorder_test {

void Picture::Paste(const Picture& other, int x, int y) {
    for (int row = 0; row < other.height; ++row) {
        const size_t rowBytes = static_cast<size_t>(other.width) * 3;
        // Source rows are packed at other.width * 3 bytes; destination rows step by this picture's
        // width, offset by (x, y).
        std::memcpy(&bgr[(static_cast<size_t>(y + row) * width + x) * 3], &other.bgr[row * rowBytes], rowBytes);
    }
}

PreviewPicture PreviewPicture::Make(const common::Rect& rect, uint8_t seed) {
    const int width = rect.Width();
    const int height = rect.Height();
    Bytes pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            // Each channel wraps modulo 256; seed shifts them, e.g. seed 1 adds 40, 70 and 20, and
            // the third channel adds an 8 by 8 checker.
            p[0] = static_cast<uint8_t>(x * 3 + seed * 40);
            p[1] = static_cast<uint8_t>(y * 5 + seed * 70);
            p[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 160 + seed * 20);
        }
    }
    PreviewPicture picture;
    picture.rect = rect;
    picture.jpeg = testfiles::EncodeJpeg(rect, pixels);
    // JPEG is lossy, so the expected pixels are taken from decoding the JPEG, into a buffer sized
    // like the painted pixels.
    picture.decoded = Picture{width, height, Bytes(pixels.size())};
    common::IJL_JpegLib codec(90, 24);
    codec.Decode(rect, picture.decoded.bgr.data(), picture.decoded.bgr.size(), picture.jpeg.data(),
                 picture.jpeg.size());
    return picture;
}

common::tagINDEX PreviewPicture::Record() const {
    common::tagINDEX record;
    record.type = 1;
    record.size = static_cast<uint32_t>(jpeg.size());
    record.rect = rect;
    // The record points into this object's jpeg, so it is valid only while this PreviewPicture
    // lives unchanged.
    record.data = const_cast<uint8_t*>(jpeg.data());
    return record;
}

Bytes PreviewPicture::ScreenWire(uint32_t time) const {
    common::tagINDEX record = Record();
    record.time = time;
    Bytes wire;
    common::frame_stream::AppendScreenFrame(wire, record, jpeg);
    return wire;
}

Bytes PreviewPicture::CameraWire() const {
    Bytes wire;
    common::frame_stream::AppendCameraFrame(wire, rect, jpeg);
    return wire;
}

bool Shows(const platform::ui::Bitmap& shown, int x, int y, const Picture& picture) {
    // A placement reaching outside the bitmap is rejected before any row is read.
    if (x < 0 || y < 0 || x + picture.width > shown.Width() || y + picture.height > shown.Height()) return false;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int row = 0; row < picture.height; ++row) {
        if (std::memcmp(shown.Row(y + row) + static_cast<size_t>(x) * 3, &picture.bgr[row * rowBytes], rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool WindowShows(platform::ui::Window window, const Picture& picture) {
    const platform::ui::Bitmap shown = platform::ui::testing::ReadWindowPixels(window);
    // An empty client area shows nothing.
    if (shown.Width() < 1 || shown.Height() < 1) return false;
    const common::FittedRect place = common::FitPicture(picture.width, picture.height, shown.Width(), shown.Height());
    return Shows(shown, place.x, place.y, picture);
}

bool Eventually(const std::function<bool()>& holds) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Checks before the first wait; only the 20 s steady clock guard ends a condition that never
    // holds.
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= guard) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace recorder_test
