#pragma once
// The X11 tray: icons dock in the desktop's notification area through the
// freedesktop system tray protocol. The manager is the owner of the
// selection _NET_SYSTEM_TRAY_S<screen>; each icon is a DockIcon window that
// asks it to dock (SYSTEM_TRAY_REQUEST_DOCK) and is embedded with XEmbed,
// drawn with the 32-bit visual the manager offers in
// _NET_SYSTEM_TRAY_VISUAL, else over the manager's own background. Mouse
// buttons on an icon post its callback message with WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, the right button's three and
// WM_MOUSEMOVE; the tip shows as a tooltip (X11Tooltip) once the pointer has
// rested on the icon half a second; popup menus are X11PopupMenu.
//
// A manager that goes away takes the icons with it. A new one (the MANAGER
// message on the root window) is the desktop's "TaskbarCreated": the icons
// still shown are dropped and every window that has asked for an icon gets
// kTaskbarCreated. Without a manager adding an icon fails.
//
// Threads: one pump thread of its own owns the connection (TrayDisplay),
// reads its events and does every call's X work; a caller's thread waits
// for its call's result, and the pump never waits for a window's owner.

#include <memory>

#include "platform/tray/tray_backend.h"

namespace platform::tray {

// The tray on the display named by DISPLAY; null (reported to the debug
// output) when it cannot be used.
std::unique_ptr<TrayBackend> MakeX11Tray();

}  // namespace platform::tray
