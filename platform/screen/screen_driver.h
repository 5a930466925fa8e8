#pragma once
// The screen stand-in: what the mirror display driver gave the screen
// grabber. A driver is one opened view of the screen that reports the region
// changed since its last grab and reads pixels as 24-bit BGR, rows top row
// first, packed ((right - left) * 3 bytes per row, no padding).
//
// Back ends: X11 (DAMAGE, XFixes, MIT-SHM; x11_screen_backend.h) and an
// in-memory screen for tests and demonstrations (synthetic_screen.h). Which
// one a program uses is chosen through screen_backend.h.

#include <cstdint>

namespace platform {

// A rectangle in screen pixels; right and bottom are exclusive.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenRect&) const = default;
};

// The intersection of two rectangles; (0, 0, 0, 0) when they do not overlap
// or either is empty.
ScreenRect IntersectScreenRects(const ScreenRect& a, const ScreenRect& b);

// Grab results; the numbers are the driver's.
enum ScreenGrabResult : int32_t {
    kScreenGrabError = 0,      // the screen cannot be read (connection lost)
    kScreenGrabUnchanged = 1,  // nothing changed since the last grab
    kScreenGrabChanged = 2,    // `rect` and the pixels hold the change
};

// Thread: one thread at a time per driver. Different drivers are independent.
class ScreenDriver {
public:
    virtual ~ScreenDriver() = default;  // closes

    // Opens the driver at 24 bits per pixel. True when opened; `width` and
    // `height` then hold the screen size, which stays fixed until Close: a
    // later change of resolution never makes a grab report a rectangle
    // outside it. Opening an open driver closes it first.
    virtual bool Open(int32_t* width, int32_t* height) = 0;
    // Closes; harmless when not open.
    virtual void Close() = 0;

    // The bounding box of what changed since the last grab of either kind,
    // clipped to the size fixed at open, and its pixels from `out[0]`. The
    // change is taken and cleared before the pixels are read, so a change
    // made during the read is reported again by the next grab. `out` must
    // hold width * height * 3 bytes. A closed driver returns kScreenGrabError.
    virtual int32_t GrabChanged(ScreenRect* rect, uint8_t* out) = 0;
    // The whole screen (0, 0, width, height) and its pixels; clears what
    // changed before it.
    virtual int32_t GrabFull(ScreenRect* rect, uint8_t* out) = 0;
};

// The second screen-capture library's view of the screen: the same two grabs
// with that library's results, 0 = changed (rect and pixels filled) and any
// other value = nothing to deliver; it never reports an error. Destruction
// releases it. The size is fixed when the library is made.
class ScreenCaptureLibrary {
public:
    virtual ~ScreenCaptureLibrary() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t GrabFull(ScreenRect* rect, uint8_t* out) = 0;
    virtual int32_t GrabChanged(ScreenRect* rect, uint8_t* out) = 0;
};

}  // namespace platform
