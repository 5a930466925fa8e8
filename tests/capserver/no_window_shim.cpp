// A library preloaded (LD_PRELOAD) into orvandel: a user interface that
// refuses every window, as a desktop out of window handles would. It takes
// the place of the ui library's CreateWindow, which the program calls
// through the dynamic linker.
#include "platform/ui/window.h"

namespace platform::ui {

Window CreateWindow(const WindowParams&) { return Window::None; }

}  // namespace platform::ui
