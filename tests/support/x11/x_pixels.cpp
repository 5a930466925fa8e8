/*
 * Reads pixels back from an X server into XPixels and saves them as PNG files. ReadXWindow asks
 * for the window's size and passes its whole area to ReadXPixels, which fetches one ZPixmap image
 * and copies it value by value, top row first. KeepPng takes such a result, keeps the low three
 * bytes of each value as RGB and saves them under $KVD_TEST_OUTPUT, or under the current folder
 * when that is unset.
 */
#include "tests/support/x11/x_pixels.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

XPixels ReadXPixels(Display* display, unsigned long drawable, const platform::ui::Rect& area) {
    // Waits until the server has handled every request sent on this connection, so the image
    // includes drawing that was just sent.
    XSync(display, False);
    // XDestroyImage is a macro: the deleter calls it.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, drawable, area.left, area.top, static_cast<unsigned>(area.Width()),
                  static_cast<unsigned>(area.Height()), AllPlanes, ZPixmap),
        destroy);
    // A failed read gives the default XPixels: zero width and height, and no values.
    if (image == nullptr) return {};
    XPixels pixels{area.Width(), area.Height(), {}};
    pixels.values.reserve(static_cast<size_t>(area.Width()) * area.Height());
    // XGetPixel gives no more bits than the drawable's depth.
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) {
            pixels.values.push_back(static_cast<std::uint32_t>(XGetPixel(image.get(), x, y)));
        }
    }
    return pixels;
}

XPixels ReadXWindow(Display* display, unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    return ReadXPixels(display, window, platform::ui::Rect{0, 0, attributes.width, attributes.height});
}

std::string KeepPng(const XPixels& pixels, const std::string& folder, const std::string& name) {
    if (pixels.values.empty()) return {};
    const char* output = std::getenv("KVD_TEST_OUTPUT");
    const std::filesystem::path directory = std::filesystem::path(output != nullptr ? output : ".") / folder;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::filesystem::path path = directory / (name + ".png");
    std::vector<guchar> rgb;
    rgb.reserve(pixels.values.size() * 3);
    // Example: 0x80FF8040 gives the bytes 0xFF, 0x80, 0x40. Each cast keeps only the low byte of
    // its shift, so the top byte never reaches the file.
    for (const std::uint32_t pixel : pixels.values) {
        rgb.push_back(static_cast<guchar>(pixel >> 16));
        rgb.push_back(static_cast<guchar>(pixel >> 8));
        rgb.push_back(static_cast<guchar>(pixel));
    }
    // The pixbuf uses `rgb` in place and is given no destroy function. It is declared after `rgb`,
    // so it is unreferenced before that buffer is freed.
    const std::unique_ptr<GdkPixbuf, void (*)(gpointer)> pixbuf(
        gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, pixels.width, pixels.height,
                                 pixels.width * 3, nullptr, nullptr),
        g_object_unref);
    if (pixbuf == nullptr || !gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", nullptr, nullptr)) return {};
    return path.string();
}

}  // namespace testsupport
