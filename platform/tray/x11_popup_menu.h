#pragma once
// X11PopupMenu: a popup menu on X11, shown by the tray's TrackPopupMenu. An
// override-redirect window at the position asked for (moved to stay on the
// screen), drawn as MenuLayout draws it, holding the pointer and keyboard
// grabs while it is open. Moving over a row highlights it; a click on a row
// (or Return on the highlighted one) chooses its item; a click outside the
// menu or Esc dismisses it. Used on the tray's pump thread only.

#include <cstdint>
#include <vector>

#include "platform/tray/menu_layout.h"
#include "platform/tray/x11_tray_display.h"

union _XEvent;

namespace platform::tray {

class X11PopupMenu {
public:
    enum class Outcome { Open, Chosen, Dismissed };

    // Shows the menu and takes the grabs.
    X11PopupMenu(TrayDisplay& display, std::vector<MenuItem> items, ui::Point at, ui::Window owner);
    // Gives the grabs back and destroys the window.
    ~X11PopupMenu();
    X11PopupMenu(const X11PopupMenu&) = delete;
    X11PopupMenu& operator=(const X11PopupMenu&) = delete;

    XId Window() const { return window_; }
    ui::Window Owner() const { return owner_; }
    // The item chosen, once Handle has said so.
    std::uint32_t Chosen() const { return chosen_; }

    // Handles an event of the menu's window (while it holds the grabs, every
    // pointer and key event comes to it, in its coordinates).
    Outcome Handle(const _XEvent& event);

private:
    void Grab();
    void Highlight(int row);
    Outcome Choose(int row);

    TrayDisplay& display_;
    MenuLayout layout_;
    ui::Window owner_;
    XId window_ = 0;
    ui::Rect rect_;
    int highlighted_ = -1;
    // A release chooses only once the pointer has been over the rows or a
    // button went down inside: the release of the click that opened the
    // menu chooses nothing.
    bool armed_ = false;
    std::uint32_t chosen_ = 0;
};

}  // namespace platform::tray
