/*
 * Reads a window's pixels back from the X server and saves them as a PNG. TakeWindowShot flattens
 * an XGetImage of the whole window into the shot's pixel list, and SavePng expands that list to
 * packed RGB bytes, lends them to a gdk-pixbuf and saves it.
 */
#include "tests/wmcutter/x11_window_shot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cuttest {

WindowShot TakeWindowShot(Display* display, unsigned long window) {
    WindowShot shot;
    XWindowAttributes attributes;
    // On either failure the shot stays 0 x 0 with no pixels.
    if (!XGetWindowAttributes(display, window, &attributes)) return shot;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    for (int y = 0; y < shot.height; ++y) {
        // Row by row, with x inside y, so the index is y * width + x, as PixelAt reads it; bits
        // above the low 24 are dropped.
        for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return shot;
}

std::string WindowShot::SavePng(const std::string& name) const {
    const char* output = std::getenv("KVD_TEST_OUTPUT");
    const std::filesystem::path folder = output != nullptr ? output : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".png");
    std::vector<guchar> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const uint32_t pixel : pixels) {
        // 0x123456 becomes the bytes 0x12, 0x34, 0x56, with no alpha, to match a row stride of
        // width * 3.
        rgb.push_back(static_cast<guchar>(pixel >> 16));
        rgb.push_back(static_cast<guchar>(pixel >> 8));
        rgb.push_back(static_cast<guchar>(pixel));
    }
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3, nullptr, nullptr);
    if (pixbuf == nullptr) return {};
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return path.string();
}

}  // namespace cuttest
