/*
 * A DeviceContext holds a shared Surface. Each drawing call runs inside the surface's WithPixels,
 * which hands over the pixels and the current clip, and sets `drew_`. Release tells the
 * WindowManager that the owner window's surface changed, but only when something was drawn. Moves
 * carry `drew_` along and clear it in the source, so each drawing is announced once. PaintScope
 * pairs GetDC with the window's invalid area.
 */
#include "platform/ui/device_context.h"

#include "platform/ui/free_type_font.h"
#include "platform/ui/stretch_blit.h"
#include "platform/ui/surface.h"
#include "platform/ui/window_manager.h"

#include <cstdlib>

namespace platform::ui {

DeviceContext::DeviceContext() = default;

DeviceContext::DeviceContext(Bitmap& bitmap) : surface_(std::make_shared<Surface>(bitmap)) {}

DeviceContext::DeviceContext(std::shared_ptr<Surface> surface) : surface_(std::move(surface)) {}

DeviceContext::~DeviceContext() { Release(); }

DeviceContext::DeviceContext(DeviceContext&& other) noexcept
    : surface_(std::move(other.surface_)), drew_(other.drew_) {
    // The moved-from context then releases without announcing anything.
    other.drew_ = false;
}

DeviceContext& DeviceContext::operator=(DeviceContext&& other) noexcept {
    if (this != &other) {
        // The old surface is released first, so its drawing is still shown.
        Release();
        surface_ = std::move(other.surface_);
        drew_ = other.drew_;
        other.drew_ = false;
    }
    return *this;
}

void DeviceContext::Release() {
    // Surfaces with no owner window are never announced.
    if (surface_ && drew_ && surface_->OwnerWindow() != Window::None) {
        WindowManager::Instance().SurfaceChanged(surface_->OwnerWindow());
    }
    surface_.reset();
    drew_ = false;
}

Size DeviceContext::GetSize() const { return surface_ ? surface_->GetSize() : Size{}; }

void DeviceContext::FillRect(const Rect& rect, Color color) {
    if (!surface_) return;
    drew_ = true;
    // Only the part of the rectangle inside the clip is filled.
    surface_->WithPixels([&](Bitmap& pixels, const Rect& clip) { pixels.Fill(rect.Intersect(clip), color); });
}

void DeviceContext::DrawLine(Point from, Point to, Color color) {
    if (!surface_) return;
    drew_ = true;
    surface_->WithPixels([&](Bitmap& pixels, const Rect& clip) {
        // Bresenham's walk from the start towards the end, which is left out.
        const int dx = std::abs(to.x - from.x);
        const int dy = -std::abs(to.y - from.y);
        const int sx = from.x < to.x ? 1 : -1;
        const int sy = from.y < to.y ? 1 : -1;
        // For example, (0,0) to (3,1): dx=3, dy=-1, error=2. The steps go to (1,0), then (2,1),
        // then (3,1), where the walk ends, so it draws (0,0), (1,0) and (2,1).
        int error = dx + dy;
        Point p = from;
        // The loop ends on reaching `to`, so the end point is left out, and equal points draw
        // nothing.
        while (p != to) {
            if (clip.Contains(p)) {
                // Each pixel is three bytes, stored as blue, green, red.
                std::uint8_t* px = pixels.Row(p.y) + p.x * 3;
                px[0] = color.b;
                px[1] = color.g;
                px[2] = color.r;
            }
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                p.x += sx;
            }
            if (twice <= dx) {
                error += dx;
                p.y += sy;
            }
        }
    });
}

void DeviceContext::StretchBlit(const Rect& dest, const PictureView& picture, const Rect& source) {
    if (!surface_) return;
    drew_ = true;
    surface_->WithPixels([&](Bitmap& pixels, const Rect& clip) {
        StretchBlit24(pixels.Data(), pixels.Stride(), clip, dest, picture, source);
    });
}

void DeviceContext::StretchBlit(const Rect& dest, const PictureView& picture) {
    StretchBlit(dest, picture, Rect{0, 0, picture.width, picture.height});
}

void DeviceContext::DrawText(Point origin, std::string_view utf8, const TextStyle& style) {
    if (!surface_) return;
    drew_ = true;
    FreeTypeFont& font = FreeTypeFont::Default();
    surface_->WithPixels([&](Bitmap& pixels, const Rect& clip) { font.Draw(pixels, clip, origin, utf8, style); });
}

Size DeviceContext::MeasureText(std::string_view utf8) { return FreeTypeFont::Default().Measure(utf8); }

DeviceContext GetDC(Window window) {
    std::shared_ptr<Surface> surface = WindowManager::Instance().SurfaceOf(window);
    if (!surface) return DeviceContext();
    return DeviceContext(std::move(surface));
}

PaintScope::PaintScope(Window window) : dc_(GetDC(window)) {
    bool erase = false;
    std::optional<Color> background;
    // TakeInvalid returns the invalid area and says whether to erase it and with which background.
    // Erasing happens only when it was asked and a background exists.
    updateRect_ = WindowManager::Instance().TakeInvalid(window, erase, background);
    if (erase && background) dc_.FillRect(updateRect_, *background);
}

}  // namespace platform::ui
