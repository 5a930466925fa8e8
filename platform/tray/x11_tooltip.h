#pragma once
// X11Tooltip: the small window that shows a tray icon's tip while the
// pointer rests on the icon: override-redirect, of the tooltip window type,
// named by the tip, drawn as TooltipPicture draws it, just below and to the
// right of the pointer (kept on the screen). Used on the tray's pump thread
// only.

#include <string>

#include "platform/tray/x11_tray_display.h"

namespace platform::tray {

class X11Tooltip {
public:
    explicit X11Tooltip(TrayDisplay& display) : display_(display) {}
    // Destroys the window.
    ~X11Tooltip();
    X11Tooltip(const X11Tooltip&) = delete;
    X11Tooltip& operator=(const X11Tooltip&) = delete;

    // Shows `text` near the pointer at `pointer`; an empty text hides it.
    void Show(const std::string& text, ui::Point pointer);
    void Hide();
    bool Visible() const { return window_ != 0; }
    XId Window() const { return window_; }
    // Draws it again (after an exposure).
    void Draw();

private:
    TrayDisplay& display_;
    XId window_ = 0;
    std::string text_;
};

}  // namespace platform::tray
