/*
 * Turns an icon group's straight-alpha image into a premultiplied ARGB picture of a requested
 * size, and blends a premultiplied pixel over an opaque colour. IconPicture picks the image with
 * BestIconImage. Split premultiplies it and separates colour from alpha into two 24-bit bitmaps.
 * Scaled stretches each bitmap to the square's side, and the final loop joins them, centred, in a
 * picture that starts all zero (transparent). Over stands apart and works on one pixel.
 */
#include "platform/tray/argb_picture.h"

#include <algorithm>

#include "platform/ui/picture.h"
#include "platform/ui/stretch_blit.h"

namespace platform::tray {
namespace {

// For example, Channel(0xFF336699, 8) gives 0x66.
std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Scaling averages what each pixel covers; premultiplied colour and alpha
// are averaged alike, so the ui's 24-bit scaler does both: the colours in
// one picture, the alpha as a grey one.
struct SplitPicture {
    ui::Bitmap colour;
    ui::Bitmap alpha;
};

SplitPicture Split(const IconImage& image) {
    SplitPicture split{ui::Bitmap(image.width, image.height), ui::Bitmap(image.width, image.height)};
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* colour = split.colour.Row(y);
        std::uint8_t* alpha = split.alpha.Row(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
            const std::uint32_t a = Channel(pixel, 24);
            for (int c = 0; c < 3; ++c) {
                // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 =
                // 100. Byte c takes the pixel bits at shift 8*c, so blue, green and red are stored
                // in that order. The alpha goes into all three bytes, so the grey picture scales
                // exactly like the colour picture.
                colour[x * 3 + c] = static_cast<std::uint8_t>((Channel(pixel, 8 * c) * a + 127) / 255);
                alpha[x * 3 + c] = static_cast<std::uint8_t>(a);
            }
        }
    }
    return split;
}

ui::Bitmap Scaled(const ui::Bitmap& from, int side) {
    ui::Bitmap to(side, side);
    const ui::Rect whole{0, 0, side, side};
    ui::StretchBlit24(to.Data(), to.Stride(), whole, whole, from.View(), ui::Rect{0, 0, from.Width(), from.Height()});
    return to;
}

}  // namespace

ArgbPicture IconPicture(const IconGroup* group, int width, int height) {
    // Negative sizes clamp to 0. Every pixel starts at 0, so any area the icon does not cover
    // stays transparent.
    ArgbPicture picture{std::max(width, 0), std::max(height, 0), {}};
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    // For a 40x24 area the side is 24, left is (40 - 24) / 2 = 8 and top is 0.
    const int side = std::min(picture.width, picture.height);
    const IconImage* image = group == nullptr ? nullptr : BestIconImage(*group, side);
    // With no image, a zero side, or a pixel count that does not match width * height, the picture
    // is returned fully transparent. The size check lets Split index pixels without going out of
    // bounds.
    if (image == nullptr || side <= 0 ||
        image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) {
        return picture;
    }
    const SplitPicture split = Split(*image);
    const ui::Bitmap colour = Scaled(split.colour, side);
    const ui::Bitmap alpha = Scaled(split.alpha, side);
    const int left = (picture.width - side) / 2;
    const int top = (picture.height - side) / 2;
    for (int y = 0; y < side; ++y) {
        const std::uint8_t* c = colour.Row(y);
        const std::uint8_t* a = alpha.Row(y);
        for (int x = 0; x < side; ++x) {
            // The three alpha bytes are equal, so byte 0 is enough.
            const std::uint32_t alphaValue = a[x * 3];
            // Averaging may leave a colour a unit above its alpha.
            auto channel = [&](int i) { return std::min<std::uint32_t>(c[x * 3 + i], alphaValue); };
            picture.pixels[static_cast<size_t>(top + y) * picture.width + left + x] =
                (alphaValue << 24) | (channel(2) << 16) | (channel(1) << 8) | channel(0);
        }
    }
    return picture;
}

// Gives colour + background * (255 - alpha) / 255 for each channel, rounded. For example, red 0x40
// at alpha 128 over white gives 64 + (255 * 127 + 127) / 255 = 191. The result's alpha byte is
// always 0 because the loop stops below shift 24. The clamp to 255 caps a colour that exceeds its
// alpha.
std::uint32_t Over(std::uint32_t premultiplied, std::uint32_t background) {
    const std::uint32_t alpha = Channel(premultiplied, 24);
    std::uint32_t shown = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t value = Channel(premultiplied, shift) + (Channel(background, shift) * (255 - alpha) + 127) / 255;
        shown |= std::min<std::uint32_t>(value, 255) << shift;
    }
    return shown;
}

}  // namespace platform::tray
