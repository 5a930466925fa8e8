#include "platform/tray/x11_popup_menu.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/base/debug_output.h"

namespace platform::tray {
namespace {

constexpr long kEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;

// Where the menu goes: its top-left corner at the point, flipped to the
// left of or above it where it would leave the screen, and kept on it.
ui::Rect Place(ui::Point at, ui::Size size, ui::Size screen) {
    int left = at.x;
    int top = at.y;
    if (left + size.width > screen.width) left = at.x - size.width;
    if (top + size.height > screen.height) top = at.y - size.height;
    left = std::max(0, std::min(left, screen.width - size.width));
    top = std::max(0, std::min(top, screen.height - size.height));
    return ui::Rect::FromSize(left, top, size.width, size.height);
}

}  // namespace

X11PopupMenu::X11PopupMenu(TrayDisplay& display, std::vector<MenuItem> items, ui::Point at, ui::Window owner)
    : display_(display), layout_(std::move(items)), owner_(owner) {
    rect_ = Place(at, layout_.GetSize(), display_.ScreenSize());
    window_ = display_.CreatePopupWindow(rect_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", kEvents);
    display_.SetName(window_, "menu");
    XMapRaised(display_.Get(), window_);
    Grab();
}

X11PopupMenu::~X11PopupMenu() {
    if (display_.Lost()) return;
    Display* x = display_.Get();
    XUngrabPointer(x, CurrentTime);
    XUngrabKeyboard(x, CurrentTime);
    XDestroyWindow(x, window_);
}

void X11PopupMenu::Grab() {
    // The window is mapped before the grabs in request order, so it is
    // viewable when they are taken. The click that opened the menu still
    // holds the pointer for this connection, which the grab takes over.
    Display* x = display_.Get();
    const int pointer = XGrabPointer(x, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    const int keyboard = XGrabKeyboard(x, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (pointer != GrabSuccess || keyboard != GrabSuccess) {
        // Another client holds a grab: the menu still takes clicks on its
        // rows, but a click elsewhere does not reach it.
        DebugOutput("tray: the menu could not grab the pointer (" + std::to_string(pointer) + ") or keyboard (" +
                    std::to_string(keyboard) + ")");
    }
}

void X11PopupMenu::Highlight(int row) {
    if (row == highlighted_) return;
    highlighted_ = row;
    display_.PutBitmap(window_, layout_.Draw(highlighted_));
}

X11PopupMenu::Outcome X11PopupMenu::Choose(int row) {
    if (row < 0) return Outcome::Open;
    chosen_ = layout_.Items()[static_cast<size_t>(row)].id;
    return Outcome::Chosen;
}

X11PopupMenu::Outcome X11PopupMenu::Handle(const XEvent& event) {
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) display_.PutBitmap(window_, layout_.Draw(highlighted_));
        return Outcome::Open;
    case MotionNotify: {
        const int row = layout_.ItemAt(ui::Point{event.xmotion.x, event.xmotion.y});
        armed_ = armed_ || row >= 0;
        Highlight(row);
        return Outcome::Open;
    }
    case ButtonPress: {
        const ui::Point point{event.xbutton.x, event.xbutton.y};
        if (!ui::Rect{0, 0, rect_.Width(), rect_.Height()}.Contains(point)) return Outcome::Dismissed;
        armed_ = true;
        Highlight(layout_.ItemAt(point));
        return Outcome::Open;
    }
    case ButtonRelease:
        if (!armed_) return Outcome::Open;
        return Choose(layout_.ItemAt(ui::Point{event.xbutton.x, event.xbutton.y}));
    case KeyPress: {
        XKeyEvent key = event.xkey;
        const KeySym sym = XLookupKeysym(&key, 0);
        const int rows = static_cast<int>(layout_.Items().size());
        switch (sym) {
        case XK_Escape:
            return Outcome::Dismissed;
        case XK_Down:
            Highlight((highlighted_ + 1) % rows);
            return Outcome::Open;
        case XK_Up:
            Highlight(highlighted_ <= 0 ? rows - 1 : highlighted_ - 1);
            return Outcome::Open;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            return Choose(highlighted_);
        default:
            return Outcome::Open;
        }
    }
    default:
        return Outcome::Open;
    }
}

}  // namespace platform::tray
