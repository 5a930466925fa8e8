#pragma once
// Inside the ui stand-in: the file dialog's two ways of being answered
// (file_dialog.h).

#include <optional>
#include <string>

#include "platform/ui/file_dialog.h"

namespace platform::ui {

// The newest interceptor's answer (the typed name, or nothing for
// Cancel); nothing at all while none lives.
std::optional<std::optional<std::string>> InterceptFileDialog(const FileDialogRequest& request);

// The dialog as a modal window on the display: the completed path, or
// nothing when cancelled.
std::optional<std::string> RunFileDialogWindow(const FileDialogRequest& request);

}  // namespace platform::ui
