/*
 * Window calls for dialogs and controls, mostly forwarded to the WindowManager singleton. Texts
 * travel as messages, WM_SETTEXT and WM_GETTEXT, so each control keeps its own string and handles
 * them with HandleTextMessage. The helpers below it (default handling, parent notification, key
 * forwarding) are what the control procedures call for messages they do not fully handle.
 */
#include "platform/ui/controls.h"

#include <mutex>

#include "platform/ui/control_classes.h"
#include "platform/ui/window_manager.h"

namespace platform::ui {
namespace {
WindowManager& Core() { return WindowManager::Instance(); }
}  // namespace

void InitCommonControls() {
    static std::once_flag registered;
    // call_once registers the five classes a single time, even when threads call this at once.
    std::call_once(registered, [] {
        for (const WindowClass& cls : {ButtonClass(), StaticClass(), EditClass(), ListBoxClass(), TrackbarClass()}) {
            RegisterWindowClass(cls);
        }
    });
}

bool EnableWindow(Window window, bool enable) { return Core().Enable(window, enable); }
bool IsWindowEnabled(Window window) { return Core().IsEnabled(window); }

int GetDlgCtrlID(Window window) { return Core().IdOf(window); }
Window GetDlgItem(Window dialog, int id) { return Core().ChildWithId(dialog, id); }

bool SetWindowText(Window window, std::string_view text) {
    if (!IsWindow(window)) return false;
    // WM_SETTEXT carries a pointer to a std::string, so the view is copied into one that lives for
    // the whole send.
    const std::string copy(text);
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(&copy));
    return true;
}

std::string GetWindowText(Window window) {
    // A window that does not answer WM_GETTEXT leaves this string empty.
    std::string text;
    SendMessage(window, WM_GETTEXT, 0, reinterpret_cast<LParam>(&text));
    return text;
}

bool SetDlgItemText(Window dialog, int id, std::string_view text) {
    // An unknown id gives None, which IsWindow rejects, so this returns false.
    return SetWindowText(GetDlgItem(dialog, id), text);
}

std::string GetDlgItemText(Window dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

void SetCapture(Window window) { Core().SetCapture(window); }
void ReleaseCapture() { Core().SetCapture(Window::None); }
Window GetCapture() { return Core().Capture(); }

LResult DefControlProc(Window control, std::uint32_t message, WParam wParam, LParam lParam) {
    // Repainting on focus changes lets the control draw or clear its focus accent.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        InvalidateRect(control);
        return 0;
    }
    return DefWindowProc(control, message, wParam, lParam);
}

void NotifyParent(Window control, unsigned notification) {
    // For example, id 7 with EN_CHANGE gives wParam 0x03000007, and BN_CLICKED gives 0x00000007.
    SendMessage(GetParent(control), WM_COMMAND, MakeCommand(GetDlgCtrlID(control), notification),
                static_cast<LParam>(control));
}

LResult ForwardKey(Window control, std::uint32_t message, WParam wParam, LParam lParam) {
    const Window parent = GetParent(control);
    // A control with no parent drops the key and returns 0.
    return parent == Window::None ? 0 : SendMessage(parent, message, wParam, lParam);
}

bool HandleTextMessage(Window control, std::string& text, std::uint32_t message, LParam lParam) {
    if (message == WM_GETTEXT) {
        // A null lParam still counts as handled, but nothing is written.
        if (lParam != 0) *reinterpret_cast<std::string*>(lParam) = text;
        return true;
    }
    if (message != WM_SETTEXT) return false;
    // A null lParam sets an empty text; the control repaints only when the text really changes.
    const std::string& wanted = lParam != 0 ? *reinterpret_cast<const std::string*>(lParam) : std::string();
    if (wanted != text) {
        text = wanted;
        InvalidateRect(control);
    }
    return true;
}

}  // namespace platform::ui
