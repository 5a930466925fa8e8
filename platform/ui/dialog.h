#pragma once
// Dialogs: a top-level window with the dialog's face made from a template
// of controls, the platform's default dialog handling, and the modal loop.
//
// The default handling (DefDialogProc): Enter clicks the default button
// (BS_DEFPUSHBUTTON; IDOK without one) when it is enabled; Esc, WM_CLOSE
// and the window menu's SC_CLOSE send IDCANCEL; Tab moves the keyboard
// focus to the next enabled WS_TABSTOP control; the right button over the
// dialog shows its window menu (window_menu.h); IDOK and IDCANCEL end the
// dialog with that result. The keyboard focus given to the dialog goes on
// to the control that had it last, else to the default button or the first
// enabled tab stop.
//
// Threads: the owner thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace platform::ui {

inline constexpr int IDC_STATIC = -1;  // the id of controls nobody addresses

struct DialogItem {
    int id = IDC_STATIC;
    std::string className;  // kButtonClass, kStaticClass, ...
    std::string text;
    std::uint32_t style = 0;  // besides WS_CHILD | WS_VISIBLE; WS_DISABLED makes it disabled
    Rect rect;                // in the dialog's client area
};

struct DialogTemplate {
    std::string caption;
    Size size;  // the client area
    std::vector<DialogItem> items;  // in tab order
};

// A dialog's own handling of a message: a result, or nothing to leave the
// message to DefDialogProc.
using DialogProc = std::function<std::optional<LResult>(Window, std::uint32_t, WParam, LParam)>;

// Makes the dialog, hidden, centred over its owner (or on the screen
// without one), with its controls, then sends it WM_INITDIALOG; when that
// gives a non-zero result the default button (else the first tab stop)
// takes the focus. None when the window cannot be made.
Window CreateDialogWindow(const DialogTemplate& dialogTemplate, Window owner, DialogProc proc);

LResult DefDialogProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam);

// Shows the dialog with its owner disabled and dispatches this thread's
// messages until EndDialog (or the dialog's end, or WM_QUIT, which is left
// for the caller's loop: then IDCANCEL); the owner is enabled again and
// the dialog hidden. The caller destroys the dialog.
int RunModalDialog(Window dialog);

// Ends the dialog with the result and hides it; a modal loop returns.
bool EndDialog(Window dialog, int result);
// The result EndDialog gave, while the dialog exists; nothing before.
std::optional<int> DialogResult(Window dialog);

}  // namespace platform::ui
