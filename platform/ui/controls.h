#pragma once
// Dialog controls and the window calls they rest on: enabling, control ids,
// window texts and mouse capture. The control classes ("Button", "Static",
// "Edit", "ListBox" and the trackbar "msctls_trackbar32") are registered by
// InitCommonControls; their messages and notifications are in
// control_messages.h. Each control is a child window that draws itself with
// the ui's font and tells its parent what happened by WM_COMMAND (or, for
// the trackbar, WM_HSCROLL and WM_NOTIFY), sent on the owner thread. Keys a
// control does not use (Enter, Esc, Tab) go on to its parent, so that the
// dialog around it sees them.
//
// Threads: everything here is for the window's owner thread, except
// IsWindowEnabled, GetDlgCtrlID and GetDlgItem (any thread).

#include <string>
#include <string_view>

#include "platform/ui/control_messages.h"
#include "platform/ui/window.h"

namespace platform::ui {

inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kTrackbarClass = "msctls_trackbar32";

// Registers the control classes once per process; later calls do nothing.
void InitCommonControls();

// A disabled window and its children take no mouse or keyboard input (nor
// a close from the window's frame); the window gets WM_ENABLE and is
// repainted. Returns whether the window was disabled before.
bool EnableWindow(Window window, bool enable);
bool IsWindowEnabled(Window window);

// A child's id (WindowParams::id), 0 for others; the first child of the
// dialog with the id, or None.
int GetDlgCtrlID(Window window);
Window GetDlgItem(Window dialog, int id);

// The text of a control (its caption, its contents) through WM_SETTEXT and
// WM_GETTEXT; empty for windows that keep none.
bool SetWindowText(Window window, std::string_view text);
std::string GetWindowText(Window window);
bool SetDlgItemText(Window dialog, int id, std::string_view text);
std::string GetDlgItemText(Window dialog, int id);

// Mouse input of the window's top-level window goes to it, in its own
// coordinates, until ReleaseCapture (or until it is destroyed or disabled).
void SetCapture(Window window);
void ReleaseCapture();
Window GetCapture();

}  // namespace platform::ui
