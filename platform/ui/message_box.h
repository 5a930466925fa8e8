#pragma once
// Modal message boxes. On a display the box is a window of its own with the
// caption as title and one button per answer; the calling thread keeps
// dispatching its messages until a button is pressed (Enter presses the
// default button, Esc the cancel or only button). Headless, the box prints
// "caption: text" to stderr and returns the default button at once. While a
// MessageBoxInterceptor (platform/base) lives, boxes go to it instead, on
// every back end.

#include "platform/base/message_box_buttons.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <string_view>

namespace platform::ui {

// Any thread. flags: MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL, with an
// icon (shown as nothing) and MB_DEFBUTTON2..4. Returns IDOK, IDCANCEL, IDYES
// or IDNO.
int MessageBox(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags = MB_OK);

// The shared interception and default-button rules, under the names this
// stand-in has always used.
using platform::DefaultMessageBoxButton;
using platform::MessageBoxCall;
using platform::MessageBoxInterceptor;

}  // namespace platform::ui
