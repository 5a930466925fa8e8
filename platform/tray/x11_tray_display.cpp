/*
 * Owns the tray's Xlib connection and wraps the requests the tray makes on it. Open accepts only a
 * 24-bit TrueColor default visual in BGRX byte order, the layout PutBitmap packs for. The
 * constructor installs a process-wide error handler that reports only this connection's errors,
 * and an I/O exit handler, OnLost, that marks the connection lost. UseManagerVisual picks the
 * manager's 32-bit ARGB visual when one is offered. CreateIconWindow and PutIcon then draw with
 * it; otherwise they use the parent's background and blend the icon over it in software.
 */
#include "platform/tray/x11_tray_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/debug_output.h"

namespace platform::tray {
namespace {

// Read by OnXError, which Xlib calls for errors of every connection in the process.
std::atomic<Display*> g_trayDisplay{nullptr};
XErrorHandler g_previousHandler = nullptr;

// Errors of the tray's connection are noted; those of other connections
// (the ui's) go to the handler that was there before.
int OnXError(Display* display, XErrorEvent* event) {
    if (display != g_trayDisplay.load()) return g_previousHandler != nullptr ? g_previousHandler(display, event) : 0;
    DebugOutput("tray: X error " + std::to_string(event->error_code) + " on request " +
                std::to_string(event->request_code));
    // Returning lets the program go on, where Xlib's default handler would exit.
    return 0;
}

// An image over pixels owned by the caller (freed by the caller, not by
// XDestroyImage).
struct BorrowedImage {
    XImage* image;
    ~BorrowedImage() {
        if (image == nullptr) return;
        image->data = nullptr;
        XDestroyImage(image);
    }
};

}  // namespace

std::unique_ptr<TrayDisplay> TrayDisplay::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    // Only this layout is accepted, because PutBitmap packs pixels as 0x00RRGGBB in 32-bit
    // little-endian words for the default visual.
    if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF || ImageByteOrder(display) != LSBFirst) {
        DebugOutput("tray: the display is not 24-bit TrueColor in BGRX order");
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<TrayDisplay>(new TrayDisplay(display));
}

TrayDisplay::TrayDisplay(Display* display) : display_(display) {
    screen_ = DefaultScreen(display);
    root_ = RootWindow(display, screen_);
    g_trayDisplay = display;
    XErrorHandler previous = XSetErrorHandler(OnXError);
    // A second TrayDisplay would find OnXError already installed; keeping the first previous
    // handler stops OnXError from calling itself.
    if (previous != OnXError) g_previousHandler = previous;
    XSetIOErrorExitHandler(display, OnLost, this);
}

TrayDisplay::~TrayDisplay() {
    if (lost_) return;  // Xlib cannot free a broken connection safely
    g_trayDisplay = nullptr;
    XCloseDisplay(display_);
}

void TrayDisplay::OnLost(Display*, void* self) {
    auto* display = static_cast<TrayDisplay*>(self);
    // exchange reports the loss to the debug output only once.
    if (display->lost_.exchange(true)) return;
    DebugOutput("tray: the connection to the X display is lost");
}

int TrayDisplay::Descriptor() const { return ConnectionNumber(display_); }

ui::Size TrayDisplay::ScreenSize() const {
    ::Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // Reads the root window's geometry; {} (0 by 0) when the request fails.
    if (!XGetGeometry(display_, root_, &rootReturn, &x, &y, &width, &height, &border, &depth)) return {};
    return ui::Size{static_cast<int>(width), static_cast<int>(height)};
}

// Cached by name, so each atom costs one round trip; XInternAtom with False creates atoms that do
// not exist yet.
XId TrayDisplay::InternAtom(const char* name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    const XId atom = XInternAtom(display_, name, False);
    atoms_.emplace(name, atom);
    return atom;
}

void TrayDisplay::UseManagerVisual(XId manager) {
    // Cleared first, so a manager without a usable visual leaves icons on the ParentRelative path.
    argbVisual_ = nullptr;
    if (argbColormap_ != 0) XFreeColormap(display_, argbColormap_);
    argbColormap_ = 0;
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, manager, InternAtom("_NET_SYSTEM_TRAY_VISUAL"), 0, 1, False, XA_VISUALID, &type,
                           &format, &count, &after, &data) != Success) {
        return;
    }
    const bool named = data != nullptr && format == 32 && count == 1;
    // Xlib hands format-32 property data back as longs, whatever their size.
    const VisualID id = named ? static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data)) : 0;
    if (data != nullptr) XFree(data);
    if (!named) return;
    XVisualInfo wanted{};
    wanted.visualid = id;
    wanted.screen = screen_;
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask | VisualScreenMask, &wanted, &found);
    if (info == nullptr) return;
    // Alpha in the top byte, colours in the order the pictures have.
    if (found > 0 && info->depth == 32 && info->c_class == TrueColor && info->red_mask == 0xFF0000 &&
        info->green_mask == 0xFF00 && info->blue_mask == 0xFF) {
        argbVisual_ = info->visual;
        // A window whose visual differs from its parent's needs a colormap of that visual.
        argbColormap_ = XCreateColormap(display_, root_, info->visual, AllocNone);
    }
    XFree(info);
}

XId TrayDisplay::CreateIconWindow(ui::Size size, long eventMask) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = eventMask;
    unsigned long mask = CWEventMask;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    // With the ARGB visual the window is 32 deep, with its own colormap and pixel 0 for background
    // and border; otherwise it shows its parent's background. Sizes are at least 1 because X
    // refuses zero sizes.
    if (argbVisual_ != nullptr) {
        visual = static_cast<Visual*>(argbVisual_);
        depth = 32;
        attributes.colormap = argbColormap_;
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBackPixel | CWBorderPixel;
    } else {
        attributes.background_pixmap = ParentRelative;
        mask |= CWBackPixmap;
    }
    return XCreateWindow(display_, root_, 0, 0, std::max(size.width, 1), std::max(size.height, 1), 0, depth,
                         InputOutput, visual, mask, &attributes);
}

XId TrayDisplay::CreatePopupWindow(const ui::Rect& rect, const char* type, long eventMask) {
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from placing or decorating the popup; the window
    // type property still names its kind.
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.background_pixel = WhitePixel(display_, screen_);
    attributes.event_mask = eventMask;
    const XId window =
        XCreateWindow(display_, root_, rect.left, rect.top, std::max(rect.Width(), 1), std::max(rect.Height(), 1), 0,
                      CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attributes);
    const XId typeAtom = InternAtom(type);
    XChangeProperty(display_, window, InternAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&typeAtom), 1);
    return window;
}

void TrayDisplay::SetName(XId window, std::string_view utf8) {
    const std::string name(utf8);
    // The name is stored both as WM_NAME and, as UTF-8, in _NET_WM_NAME.
    XStoreName(display_, window, name.c_str());
    XChangeProperty(display_, window, InternAtom("_NET_WM_NAME"), InternAtom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
}

void TrayDisplay::PutBitmap(XId window, const ui::Bitmap& picture) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(picture.Width()) * picture.Height());
    // The three bytes of each source pixel go to blue, green and red in that order: bytes 0x10,
    // 0x20, 0x30 become 0x00302010.
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* from = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x, from += 3) {
            pixels[static_cast<size_t>(y) * picture.Width() + x] =
                (std::uint32_t{from[2]} << 16) | (std::uint32_t{from[1]} << 8) | from[0];
        }
    }
    // Depth 24 with 32 bits per pixel and a stride of four bytes per pixel, matching the vector's
    // packing.
    BorrowedImage image{XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), picture.Width(), picture.Height(), 32,
                                     picture.Width() * 4)};
    if (image.image == nullptr) return;
    XPutImage(display_, window, DefaultGC(display_, screen_), image.image, 0, 0, 0, 0, picture.Width(),
              picture.Height());
}

void TrayDisplay::PutIcon(XId window, const ArgbPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    if (argbVisual_ != nullptr) {
        // Copied because XCreateImage takes writable data.
        std::vector<std::uint32_t> pixels = picture.pixels;
        BorrowedImage image{XCreateImage(display_, static_cast<Visual*>(argbVisual_), 32, ZPixmap, 0,
                                         reinterpret_cast<char*>(pixels.data()), picture.width, picture.height, 32,
                                         picture.width * 4)};
        if (image.image == nullptr) return;
        // A GC of its own, since the default GC has the screen's depth and a GC must match the
        // 32-deep window.
        GC gc = XCreateGC(display_, window, 0, nullptr);
        XPutImage(display_, window, gc, image.image, 0, 0, 0, 0, picture.width, picture.height);
        XFreeGC(display_, gc);
        return;
    }
    // Without alpha the icon is blended over what the window shows of its
    // parent once cleared: the notification area's own background.
    XClearWindow(display_, window);
    XImage* shown = XGetImage(display_, window, 0, 0, picture.width, picture.height, AllPlanes, ZPixmap);
    if (shown == nullptr) return;  // not viewable yet: an Expose follows when it is
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The fetched pixel's top byte is masked off, so Over sees a bare 0xRRGGBB background.
            const std::uint32_t background = static_cast<std::uint32_t>(XGetPixel(shown, x, y)) & 0xFFFFFF;
            XPutPixel(shown, x, y, Over(picture.At(x, y), background));
        }
    }
    XPutImage(display_, window, DefaultGC(display_, screen_), shown, 0, 0, 0, 0, picture.width, picture.height);
    XDestroyImage(shown);
}

ui::Point TrayDisplay::PointerPosition() {
    ::Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // XQueryPointer fails when the pointer is on another screen; the point is then {}.
    if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) return {};
    return ui::Point{rootX, rootY};
}

}  // namespace platform::tray
