#pragma once
// TrayDisplay: the tray's own Xlib connection to the display named by
// DISPLAY, used by the tray's pump thread alone (so it needs no lock): its
// atoms, the screen, the windows the tray makes (docked icons, popup menus,
// tooltips) and the pictures put into them. Xlib's headers stay in the .cpp
// files; X ids are plain numbers here.
//
// X errors on this connection (a window that went away under a request)
// are reported to the debug output and never end the process; a broken
// connection (the server ended) marks the display lost, after which it is
// left alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/tray/argb_picture.h"
#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"

struct _XDisplay;

namespace platform::tray {

using XId = unsigned long;  // an X window, atom or visual id

class TrayDisplay {
public:
    // Null when the display does not open or is not 24-bit TrueColor.
    static std::unique_ptr<TrayDisplay> Open();
    // Closes the connection (its windows go with it), unless it is lost.
    ~TrayDisplay();
    TrayDisplay(const TrayDisplay&) = delete;
    TrayDisplay& operator=(const TrayDisplay&) = delete;

    _XDisplay* Get() const { return display_; }
    int Descriptor() const;
    XId Root() const { return root_; }
    int ScreenNumber() const { return screen_; }
    ui::Size ScreenSize() const;
    bool Lost() const { return lost_; }

    XId InternAtom(const char* name);

    // The visual docked icons get: the 32-bit one with alpha that the
    // notification area `manager` names in _NET_SYSTEM_TRAY_VISUAL, or the
    // screen's default one (the manager offers none, or not one with alpha).
    void UseManagerVisual(XId manager);
    bool IconsHaveAlpha() const { return argbVisual_ != nullptr; }
    // A docked icon's window on the root, of the visual above: transparent
    // with alpha, otherwise showing its parent's background.
    XId CreateIconWindow(ui::Size size, long eventMask);
    // An override-redirect window of the default visual, of the EWMH window
    // type `type` (_NET_WM_WINDOW_TYPE_POPUP_MENU, ..._TOOLTIP), not mapped.
    XId CreatePopupWindow(const ui::Rect& rect, const char* type, long eventMask);
    // WM_NAME and _NET_WM_NAME.
    void SetName(XId window, std::string_view utf8);

    // Puts a picture at the window's top-left corner: a 24-bit one into a
    // window of the default visual; an icon into a docked icon's window, with
    // alpha or over what the window shows of its parent.
    void PutBitmap(XId window, const ui::Bitmap& picture);
    void PutIcon(XId window, const ArgbPicture& picture);

    // The pointer's position on the screen.
    ui::Point PointerPosition();

private:
    TrayDisplay(_XDisplay* display);
    static void OnLost(_XDisplay* display, void* self);

    _XDisplay* display_;
    int screen_ = 0;
    XId root_ = 0;
    std::atomic<bool> lost_{false};
    std::unordered_map<std::string, XId> atoms_;
    void* argbVisual_ = nullptr;  // Visual*, when the manager offers one
    XId argbColormap_ = 0;
};

}  // namespace platform::tray
