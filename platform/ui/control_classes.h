#pragma once
// Inside the ui stand-in: the window classes of the controls (controls.h),
// and what their procedures share. Each control keeps its state in an
// object made at WM_CREATE and freed at WM_NCDESTROY, held as the window's
// user data.

#include <cstdint>
#include <string>

#include "platform/ui/control_messages.h"
#include "platform/ui/window.h"

namespace platform::ui {

WindowClass ButtonClass();
WindowClass StaticClass();
WindowClass EditClass();
WindowClass ListBoxClass();
WindowClass TrackbarClass();

// The procedure of a control whose state is a `State`, made from the
// window and its creation parameters, with
//   LResult Handle(Window, std::uint32_t message, WParam, LParam).
template <class State>
WindowProc ControlProc() {
    return [](Window window, std::uint32_t message, WParam wParam, LParam lParam) -> LResult {
        if (message == WM_CREATE) {
            SetWindowUserData(window, new State(window, *reinterpret_cast<const WindowParams*>(lParam)));
            return 0;
        }
        auto* state = static_cast<State*>(GetWindowUserData(window));
        if (state == nullptr) return DefWindowProc(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowUserData(window, nullptr);
            delete state;
            return 0;
        }
        return state->Handle(window, message, wParam, lParam);
    };
}

// What every control does with the messages it leaves: a change of the
// keyboard focus repaints it (controls show their focus), the rest is the
// default handling.
LResult DefControlProc(Window control, std::uint32_t message, WParam wParam, LParam lParam);
// WM_COMMAND with the notification to the control's parent.
void NotifyParent(Window control, unsigned notification);
// A key the control does not use, handed to its parent.
LResult ForwardKey(Window control, std::uint32_t message, WParam wParam, LParam lParam);
// WM_SETTEXT and WM_GETTEXT on a control's text; true when the message was
// one of them (a changed text is repainted).
bool HandleTextMessage(Window control, std::string& text, std::uint32_t message, LParam lParam);

}  // namespace platform::ui
