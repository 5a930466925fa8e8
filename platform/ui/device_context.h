#pragma once
// Drawing: a DeviceContext draws into a window's 24-bit surface or into a
// Bitmap.
//
// A window's context may be taken and used on any thread. Every call is
// clipped to the window's client area as it is at that moment, so it is safe
// while the owner resizes or destroys the window (drawing into a destroyed
// window does nothing). What was drawn is shown on the screen when the
// context is released (destroyed or reset). Each call is atomic with respect
// to other contexts; several calls are not: compose in a Bitmap and copy it
// once to show a picture without a half-drawn state.
//
// A context is used by one thread at a time.

#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"
#include "platform/ui/window.h"

#include <memory>
#include <string_view>

namespace platform::ui {

class Surface;

// How text is drawn. The default is the system's: black text on an opaque
// white background, in the default font (a CJK-capable sans-serif, 16 pixels).
struct TextStyle {
    Color color = kBlack;
    Color background = kWhite;
    bool opaque = true;
};

class DeviceContext {
public:
    // A context that draws nothing.
    DeviceContext();
    // Draws into the bitmap, which must outlive the context and keep its size.
    explicit DeviceContext(Bitmap& bitmap);
    ~DeviceContext();
    DeviceContext(DeviceContext&& other) noexcept;
    DeviceContext& operator=(DeviceContext&& other) noexcept;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    bool IsNull() const { return surface_ == nullptr; }
    // The size of what is drawn on: the client size now, or the bitmap's.
    Size GetSize() const;

    void FillRect(const Rect& rect, Color color);
    // A solid line one pixel wide; the end point is not drawn.
    void DrawLine(Point from, Point to, Color color);
    // Draws the source rectangle of the picture into the destination
    // rectangle. Equal sizes copy the pixels; a smaller destination averages
    // the source area that each pixel covers (the system's HALFTONE mode); a
    // larger one weights the covered source pixels likewise.
    void StretchBlit(const Rect& dest, const PictureView& picture, const Rect& source);
    // The whole picture into the destination rectangle.
    void StretchBlit(const Rect& dest, const PictureView& picture);
    // UTF-8 text with its top-left corner at the origin, on one line.
    void DrawText(Point origin, std::string_view utf8, const TextStyle& style = {});
    // The size the text takes in the default font.
    static Size MeasureText(std::string_view utf8);

    // Releases the context now (shows what was drawn); it then draws nothing.
    void Release();

private:
    friend DeviceContext GetDC(Window window);
    explicit DeviceContext(std::shared_ptr<Surface> surface);

    std::shared_ptr<Surface> surface_;
    bool drew_ = false;
};

// Any thread. The window's context, or a context that draws nothing when the
// handle is not a window.
DeviceContext GetDC(Window window);

// A context handed to a window procedure in wParam: a WM_PAINT sent with one
// asks the window to draw into it (a picture of the window made elsewhere)
// instead of painting itself; 0 hands none. The ui itself never sends one.
// The context must outlive the SendMessage.
inline WParam ContextParam(DeviceContext& dc) { return reinterpret_cast<WParam>(&dc); }
inline DeviceContext* ContextFromParam(WParam wParam) { return reinterpret_cast<DeviceContext*>(wParam); }

// Painting inside WM_PAINT (owner thread): takes the invalid area, erases it
// with the class background when that was asked, and validates the window.
class PaintScope {
public:
    explicit PaintScope(Window window);
    ~PaintScope() = default;
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    DeviceContext& Dc() { return dc_; }
    // The area that was invalid, in client coordinates.
    const Rect& UpdateRect() const { return updateRect_; }

private:
    DeviceContext dc_;
    Rect updateRect_;
};

}  // namespace platform::ui
