#pragma once
// Windows: classes, creation and destruction, placement, visibility,
// invalidation, focus, cursor and per-window user data.
//
// Threads: a window belongs to the thread that created it (its owner). Its
// procedure runs only on that thread: from DispatchMessage, or directly from
// the calls marked "owner thread" below, which send messages (WM_CREATE,
// WM_SIZE, WM_DESTROY, ...). Those calls fail (false, Window::None or no
// effect) on any other thread. Calls marked "any thread" may be made from
// every thread. No lock of the stand-in is held while a procedure runs, so a
// procedure may join a thread that is drawing into or posting to its window.
//
// Handles are never reused: a destroyed window's handle stays invalid, and
// every call given one fails harmlessly.

#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

enum class Window : std::uint32_t { None = 0 };

using WindowProc = std::function<LResult(Window window, std::uint32_t message, WParam wParam, LParam lParam)>;

// Cursor shapes: the system arrow (IDC_ARROW) and hand (IDC_HAND).
enum class Cursor { None, Arrow, Hand };

struct WindowClass {
    std::string name;
    std::uint32_t style = 0;          // CS_DBLCLKS, CS_HREDRAW, CS_VREDRAW
    WindowProc proc;                  // may be empty when every window brings its own
    std::optional<Color> background;  // erases invalidated areas before WM_PAINT; none: no erasing
    Cursor cursor = Cursor::None;     // set before each WM_MOUSEMOVE; None: the window sets it itself
};

// Any thread. 0, or ERROR_CLASS_ALREADY_EXISTS when the name is taken.
std::uint32_t RegisterWindowClass(const WindowClass& windowClass);
// Any thread. 0, ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while
// a window of the class exists (the class then stays).
std::uint32_t UnregisterWindowClass(std::string_view name);
// Any thread. Replaces the background of the window's class (the class, so
// every window of it).
bool SetClassBackground(Window window, std::optional<Color> background);

struct WindowParams {
    std::string className;
    std::string title;
    std::uint32_t style = 0;       // WS_CHILD, WS_POPUP, WS_OVERLAPPEDWINDOW, WS_VISIBLE, ...
    Rect rect;                     // child: in the parent's client area; otherwise on the screen
    Window parent = Window::None;  // WS_CHILD: the parent (required); otherwise the owner (optional)
    WindowProc proc;               // replaces the class's procedure for this window when set
    int id = 0;                    // WS_CHILD: the control id (controls.h)
};

// Owner thread (the caller becomes the owner). Sends WM_CREATE (a result of
// -1 destroys the window again and gives None) and then WM_SIZE. A window
// with WS_VISIBLE is shown and invalidated. None when the class is unknown,
// a child has no living parent, or neither class nor params give a procedure.
Window CreateWindow(const WindowParams& params);

// Owner thread. Destroys owned windows first (each completely), then sends
// WM_DESTROY to the window and to its children (parent first), then
// WM_NCDESTROY (children first). False for a handle that is not a window.
bool DestroyWindow(Window window);

// Any thread.
bool IsWindow(Window window);
bool IsWindowVisible(Window window);  // the window and all its parents are shown
Window GetParent(Window window);      // the parent of a child, else None
std::uint32_t GetWindowThreadId(Window window);  // 0 for a handle that is not a window

// Owner thread. SW_HIDE hides; SW_SHOW and SW_SHOWNORMAL show, raise a
// top-level window and give it the keyboard focus; SW_SHOWNOACTIVATE shows
// only. Showing invalidates the window. Returns whether it was visible.
bool ShowWindow(Window window, int command);

// Owner thread. Moves and sizes the window (SWP_NOMOVE, SWP_NOSIZE keep
// those), raises it unless SWP_NOZORDER, and shows (SWP_SHOWWINDOW) or hides
// (SWP_HIDEWINDOW) it. A size change sends WM_SIZE and invalidates what is
// new (everything for classes with CS_HREDRAW or CS_VREDRAW).
bool SetWindowPos(Window window, const Rect& rect, std::uint32_t flags);
bool BringWindowToTop(Window window);

// Owner thread. Embeds a top-level window into `foreignParent`, a window of
// another client of the display (an X window id, such as a browser's): its
// rectangle is from then on in that window's coordinates, and it shows over
// it and goes with it. Should the foreign window vanish first, the display
// destroys the embedded one with it; the ui window lives on until
// destroyed. The headless back end only records the parent. False for a
// child window, a foreign id of 0 or on another thread.
bool EmbedWindow(Window topLevel, std::uint64_t foreignParent);
// Any thread. The foreign parent of an embedded window, else 0.
std::uint64_t EmbeddedParent(Window topLevel);

// Any thread. The client rectangle is (0, 0, width, height); the window
// rectangle is in screen coordinates. Empty for a handle that is not a window.
Rect GetClientRect(Window window);
Rect GetWindowRect(Window window);

// Any thread. Adds the rectangle (client coordinates; the whole client area
// when absent) to the window's invalid area and wakes its owner, which then
// gets WM_PAINT once its queue is empty. `erase` fills the invalid area with
// the class background when painting begins.
bool InvalidateRect(Window window, std::optional<Rect> rect = std::nullopt, bool erase = true);
// Any thread. Empties the invalid area.
bool ValidateRect(Window window);
// Owner thread. Sends WM_PAINT at once when the window has an invalid area.
bool UpdateWindow(Window window);

// Owner thread. Gives the keyboard focus to the window (WM_KILLFOCUS to the
// old one, WM_SETFOCUS to the new one); returns the previous focus window.
Window SetFocus(Window window);
// The focus window of the calling thread, or None.
Window GetFocus();

// Sets the mouse cursor shown over the window that last received mouse input.
void SetCursor(Cursor cursor);

// Any thread. A pointer kept for the owner (the system's GWL_USERDATA).
bool SetWindowUserData(Window window, void* data);
void* GetWindowUserData(Window window);

// The default handling of a message: WM_PAINT begins and ends painting
// (erasing as asked, validating), WM_CLOSE destroys the window; everything
// else gives 0.
LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// Owner thread: calls the window's procedure at once and returns its result.
// From another thread nothing is called and the result is 0 (post instead).
LResult SendMessage(Window window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);

}  // namespace platform::ui
