#pragma once
// Modal message boxes. On a display the box is a window of its own with the
// caption as title and one button per answer; the calling thread keeps
// dispatching its messages until a button is pressed (Enter presses the
// default button, Esc the cancel or only button). Headless, the box prints
// "caption: text" to stderr and returns the default button at once. While a
// MessageBoxInterceptor lives, boxes go to it instead, on every back end.

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Any thread. flags: MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL, with an
// icon (shown as nothing) and MB_DEFBUTTON2..4. Returns IDOK, IDCANCEL, IDYES
// or IDNO.
int MessageBox(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags = MB_OK);

// The button a box with these flags answers when Enter is pressed.
int DefaultMessageBoxButton(std::uint32_t flags);

struct MessageBoxCall {
    Window owner = Window::None;
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
};

// Takes every message box while it lives (the newest interceptor wins),
// records it and answers with `answer`, or with the default button.
class MessageBoxInterceptor {
public:
    using Answer = std::function<int(const MessageBoxCall&)>;

    explicit MessageBoxInterceptor(Answer answer = {});
    ~MessageBoxInterceptor();
    MessageBoxInterceptor(const MessageBoxInterceptor&) = delete;
    MessageBoxInterceptor& operator=(const MessageBoxInterceptor&) = delete;

    std::vector<MessageBoxCall> Calls() const;

    // Used by MessageBox.
    int Take(const MessageBoxCall& call);

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<MessageBoxCall> calls_;
};

}  // namespace platform::ui
