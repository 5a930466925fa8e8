#pragma once
// The window menu of a top-level window (the platform's system menu): the
// system's own item "关闭" (SC_CLOSE) followed by the items the program
// appends. Choosing an item sends the window WM_SYSCOMMAND with the item's
// id. A dialog shows it at a right click on its face (DefDialogProc).
//
// Threads: AppendWindowMenuItem and WindowMenuItems from any thread;
// TrackWindowMenu on the window's owner thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control_messages.h"
#include "platform/ui/window.h"

namespace platform::ui {

struct MenuItem {
    std::uint32_t flags = MF_STRING;  // MF_STRING or MF_SEPARATOR
    WParam id = 0;
    std::string text;  // "&" marks the next letter as the item's key; "&&" is an "&"
    bool operator==(const MenuItem&) const = default;
};

// False when the window does not exist.
bool AppendWindowMenuItem(Window topLevel, std::uint32_t flags, WParam id, std::string_view text);
// The menu's items, the system's first.
std::vector<MenuItem> WindowMenuItems(Window topLevel);
// Drops what was appended (when the window goes).
void ForgetWindowMenu(Window topLevel);

// Shows the menu at `at` (the window's client coordinates) and runs this
// thread's messages until an item is clicked or chosen with the arrow keys
// and Enter (then WM_SYSCOMMAND is sent), or the menu is dismissed: Esc, a
// click outside it, or the keyboard focus going elsewhere.
void TrackWindowMenu(Window topLevel, Point at);

}  // namespace platform::ui
