#pragma once
// DockIcon: one tray icon on X11, a small window of its own that the
// notification area (the system tray manager) embeds through XEmbed. It
// carries the tip as its name and draws its icon group scaled to the size
// the manager gives it. Used on the tray's pump thread only.

#include <cstdint>
#include <memory>

#include "platform/tray/icon_resources.h"
#include "platform/tray/tray_icon.h"
#include "platform/tray/x11_tray_display.h"

namespace platform::tray {

class DockIcon {
public:
    // Makes the window (not yet docked).
    DockIcon(TrayDisplay& display, const NotifyIconData& data);
    // Destroys the window unless the display has destroyed it already.
    ~DockIcon();
    DockIcon(const DockIcon&) = delete;
    DockIcon& operator=(const DockIcon&) = delete;

    const NotifyIconData& Data() const { return data_; }
    XId Window() const { return window_; }

    // Asks the manager to embed the window (SYSTEM_TRAY_REQUEST_DOCK).
    void RequestDock(XId manager);
    // A new tip and icon.
    void Update(const NotifyIconData& data);
    // The manager gave the window this size.
    void Resized(ui::Size size);
    // Draws the icon (after an exposure, a change of size or of icon).
    void Draw();
    // The window has been destroyed with the manager's.
    void Gone() { window_ = 0; }

private:
    TrayDisplay& display_;
    NotifyIconData data_;
    std::shared_ptr<const IconGroup> group_;
    XId window_ = 0;
    ui::Size size_;
};

}  // namespace platform::tray
