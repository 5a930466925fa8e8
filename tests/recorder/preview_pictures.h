#pragma once
// Pictures for the preview's tests: a detailed picture of a rectangle as a
// JPEG (as a record, or as the capture server sends it), the pixels that
// JPEG decodes to, and whether a window shows a picture exactly.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/tag_index.h"
#include "platform/ui/picture.h"
#include "platform/ui/window.h"

namespace recorder_test {

using Bytes = std::vector<uint8_t>;

// BGR pixels, rows packed.
struct Picture {
    int width = 0;
    int height = 0;
    Bytes bgr;

    // Copies `other` in with its top-left corner at (x, y).
    void Paste(const Picture& other, int x, int y);
};

struct PreviewPicture {
    common::Rect rect;
    Bytes jpeg;
    Picture decoded;  // what the JPEG decodes to

    // A picture of the rectangle's size that differs from pixel to pixel,
    // told apart from others by `seed`.
    static PreviewPicture Make(const common::Rect& rect, uint8_t seed);
    // A record of type 1 whose data points at the JPEG.
    common::tagINDEX Record() const;
    Bytes ScreenWire(uint32_t time) const;
    Bytes CameraWire() const;
};

// Whether the picture lies in `shown` with its top-left corner at (x, y),
// pixel for pixel.
bool Shows(const platform::ui::Bitmap& shown, int x, int y, const Picture& picture);

// Whether the window shows the picture where the preview puts it: fitted
// into the client area, centred, never enlarged.
bool WindowShows(platform::ui::Window window, const Picture& picture);

// Waits until `holds` is true, at most a guard time meant only to catch a
// hang; whether it is.
bool Eventually(const std::function<bool()>& holds);

}  // namespace recorder_test
