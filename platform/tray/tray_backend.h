#pragma once
// TrayBackend: what a back end does for the functions of tray_icon.h, which
// check their arguments and then call the back end picked at their first
// use: the X11 tray when the ui runs on X11 and the tray's own connection
// to the display opens (x11_tray.h), the headless tray otherwise
// (headless_tray.h). Calls come from any thread; a back end never calls a
// window procedure, it posts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tray/tray_icon.h"

namespace platform::tray {

class TrayBackend {
public:
    virtual ~TrayBackend() = default;

    // `data` names a window; its tip is already cut to what a tray keeps.
    virtual bool Add(const NotifyIconData& data) = 0;
    virtual bool Modify(const NotifyIconData& data) = 0;
    virtual bool Delete(ui::Window window, std::uint32_t id) = 0;
    // `items` is not empty and `owner` is a window.
    virtual bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) = 0;
    virtual ui::Point CursorPos() = 0;
    // At process exit: ends the back end's threads; later calls fail.
    virtual void Stop() {}
};

// How the debug output names an icon: "\"tip\" icon 107".
inline std::string DescribeIcon(const NotifyIconData& data) {
    return "\"" + data.tip + "\" icon " + std::to_string(data.icon);
}

}  // namespace platform::tray
