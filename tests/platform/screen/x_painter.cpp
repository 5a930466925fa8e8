/*
 * Draws on a display as an extra Xlib client, keeping the connection, the root window and one
 * graphics context in Impl. Fill, Put and ShowWindow each end with XSync, so the server has
 * handled the drawing before they return. Disconnect frees the context and closes the connection,
 * then clears the display so the destructor's second call does nothing.
 */
#include "tests/platform/screen/x_painter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace testsupport {

// display is null only after Disconnect; root and gc are set together with it in the constructor.
struct XPainter::Impl {
    Display* display = nullptr;
    Window root = 0;
    GC gc = nullptr;
};

namespace {

// Packs a colour as 0x00RRGGBB; e.g. blue 0x56, green 0x34, red 0x12 give 0x123456.
unsigned long PixelOf(uint8_t blue, uint8_t green, uint8_t red) {
    return (static_cast<unsigned long>(red) << 16) | (static_cast<unsigned long>(green) << 8) | blue;
}

}  // namespace

XPainter::XPainter(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
    impl_->display = XOpenDisplay(displayName.c_str());
    if (impl_->display == nullptr) throw std::runtime_error("cannot open display " + displayName);
    impl_->root = DefaultRootWindow(impl_->display);
    impl_->gc = XCreateGC(impl_->display, impl_->root, 0, nullptr);
}

XPainter::~XPainter() { Disconnect(); }

void XPainter::Disconnect() {
    // Makes Disconnect idempotent, since tests may call it before the destructor does.
    if (impl_->display == nullptr) return;
    XFreeGC(impl_->display, impl_->gc);
    XCloseDisplay(impl_->display);
    impl_->display = nullptr;
}

void XPainter::Fill(const PaintRect& r, uint8_t blue, uint8_t green, uint8_t red) {
    XSetForeground(impl_->display, impl_->gc, PixelOf(blue, green, red));
    // PaintRect is half-open, so right - left and bottom - top are the width and height.
    XFillRectangle(impl_->display, impl_->root, impl_->gc, r.left, r.top, r.right - r.left, r.bottom - r.top);
    XSync(impl_->display, False);
}

void XPainter::Put(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    // The size is checked before the copy so that XPutImage never reads past the vector.
    if (pixels.size() < static_cast<size_t>(width) * height) throw std::invalid_argument("too few pixels");
    // XCreateImage takes a non-const char pointer and the image points straight into this buffer,
    // so a local copy is used.
    std::vector<uint32_t> copy(pixels);
    XImage* image = XCreateImage(impl_->display, DefaultVisual(impl_->display, DefaultScreen(impl_->display)), 24,
                                 ZPixmap, 0, reinterpret_cast<char*>(copy.data()), width, height, 32, width * 4);
    if (image == nullptr) throw std::runtime_error("XCreateImage failed");
    XPutImage(impl_->display, impl_->root, impl_->gc, image, 0, 0, x, y, width, height);
    image->data = nullptr;  // the vector owns the pixels
    // With data cleared, XDestroyImage frees only the XImage structure.
    XDestroyImage(image);
    XSync(impl_->display, False);
}

void XPainter::ShowWindow(const PaintRect& r, uint8_t blue, uint8_t green, uint8_t red) {
    XSetWindowAttributes attributes{};
    // An override-redirect window is not moved or decorated by a window manager, so it stays
    // exactly over `r`.
    attributes.override_redirect = True;
    attributes.background_pixel = PixelOf(blue, green, red);
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(impl_->display, impl_->root, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(impl_->display, window);
    XEvent event;
    // Blocks until the server sends Expose for this window after mapping; the window stays until
    // the connection closes.
    XWindowEvent(impl_->display, window, ExposureMask, &event);
    XSync(impl_->display, False);
}

}  // namespace testsupport
