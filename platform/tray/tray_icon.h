#pragma once
// The notification-area (tray) icon of a window and its popup menu.
//
// An icon belongs to a window and an identifier. Mouse input on it reaches
// the window as its callback message, with the mouse message (WM_RBUTTONDOWN,
// WM_LBUTTONDOWN, ...) in lParam and the identifier in wParam. A popup menu
// shown with TrackPopupMenu sends the chosen item's identifier to its owner
// as WM_COMMAND (low word of wParam); a dismissed menu sends nothing.
//
// Back ends, picked at the first call: on X11 (when the ui runs there) the
// icon docks in the desktop's notification area through the freedesktop
// system tray protocol (XEmbed), the tip shows as a tooltip while the
// pointer rests on the icon, and a popup menu is a real one (x11_tray.h).
// Without a notification area on the display adding an icon fails; one that
// goes away takes its icons with it. When one appears, every window that has
// asked for an icon gets the registered message kTaskbarCreated and adds
// its icon again. Headless, the icons are kept in the process and
// every change is logged to the debug output ("tray: ..."); tests click
// icons and answer menus through platform::tray::testing (headless_tray.h).
//
// Icons are numbers of the program's icon groups (icon_resources.h).
//
// Threads: any; the messages go to the window's owner thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

namespace platform::tray {

// The name of the registered window message (ui::RegisterWindowMessage)
// posted when a notification area appears: icons shown before are gone and
// must be added again.
inline constexpr const char* kTaskbarCreated = "TaskbarCreated";

struct NotifyIconData {
    ui::Window window = ui::Window::None;
    uint32_t id = 0;
    uint32_t callbackMessage = 0;
    std::string tip;  // at most 127 bytes are kept, never half a character
    int icon = 0;     // the program's icon group (icon_resources.h); 0 for none

    bool operator==(const NotifyIconData&) const = default;
};

// Adds the icon; false when the window is not a window, the icon exists, or
// the display has no notification area.
bool AddTrayIcon(const NotifyIconData& data);
// Changes tip and icon of an existing icon; false when there is none.
bool ModifyTrayIcon(const NotifyIconData& data);
// Removes the icon; false when there is none.
bool DeleteTrayIcon(ui::Window window, uint32_t id);

struct MenuItem {
    uint32_t id = 0;
    std::string text;

    bool operator==(const MenuItem&) const = default;
};

// Shows a popup menu of `items` at `at` (screen coordinates; its top-left
// corner, or another corner where the screen's edge is near) for `owner` and
// returns at once; the choice arrives as WM_COMMAND. A click outside the
// menu or Esc dismisses it; a second menu replaces the first. False when the
// owner is not a window or the menu is empty.
bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner);

// Where the mouse is, in screen coordinates.
ui::Point GetCursorPos();

// The headless tray's test access.
namespace testing {

// The icons shown now, in the order they were added.
std::vector<NotifyIconData> Icons();
// Mouse input on an icon at `at`: posts its callback message with
// `mouseMessage`. False when there is no such icon.
bool ClickIcon(ui::Window window, uint32_t id, uint32_t mouseMessage, ui::Point at = {});
// The menus shown so far, and their positions.
struct ShownMenu {
    std::vector<MenuItem> items;
    ui::Point at;
    ui::Window owner = ui::Window::None;
};
std::vector<ShownMenu> MenusShown();
// The next menu shown is answered with the item `id` (0: dismissed, which is
// also the answer when none was set).
void AnswerNextMenu(uint32_t id);
// Forgets icons, menus and answers.
void Reset();

}  // namespace testing
}  // namespace platform::tray
