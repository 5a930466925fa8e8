/*
 * Shows one tip window at a time. Show destroys any earlier window and sizes the new one from
 * TooltipPicture. It places it below the pointer, or above where the screen's bottom would cut it
 * off. Hide destroys the window unless the connection is lost.
 */
#include "platform/tray/x11_tooltip.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/tray/tooltip_picture.h"

namespace platform::tray {
namespace {

// Below the pointer's own picture.
constexpr int kBelowPointer = 20;

}  // namespace

X11Tooltip::~X11Tooltip() { Hide(); }

void X11Tooltip::Show(const std::string& text, ui::Point pointer) {
    Hide();
    if (text.empty()) return;
    text_ = text;
    const ui::Size size = TooltipPicture(text_).GetSize();
    const ui::Size screen = display_.ScreenSize();
    const int left = std::min(pointer.x, screen.width - size.width);
    int top = pointer.y + kBelowPointer;
    // With the pointer at y 1070 on a 1080-high screen and a 24-high tip, 1090 + 24 passes the
    // bottom, so top = 1070 - 24 - 4 = 1042.
    if (top + size.height > screen.height) top = pointer.y - size.height - 4;
    const ui::Rect rect = ui::Rect::FromSize(std::max(left, 0), std::max(top, 0), size.width, size.height);
    window_ = display_.CreatePopupWindow(rect, "_NET_WM_WINDOW_TYPE_TOOLTIP", ExposureMask);
    display_.SetName(window_, text_);
    XMapRaised(display_.Get(), window_);
}

void X11Tooltip::Hide() {
    if (window_ == 0) return;
    if (!display_.Lost()) XDestroyWindow(display_.Get(), window_);
    window_ = 0;
}

void X11Tooltip::Draw() {
    if (window_ != 0) display_.PutBitmap(window_, TooltipPicture(text_));
}

}  // namespace platform::tray
