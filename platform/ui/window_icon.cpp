/*
 * Sets a top-level window's icon by handing the bitmap to the display back end, after refusing
 * unknown handles and child windows.
 */
#include "platform/ui/window_icon.h"

#include "platform/ui/window_manager.h"

namespace platform::ui {

bool SetWindowIcon(Window topLevel, const Bitmap& icon) {
    WindowManager& core = WindowManager::Instance();
    if (!core.Exists(topLevel) || core.Parent(topLevel) != Window::None) return false;
    core.Display().IconChanged(topLevel, icon);
    return true;
}

}  // namespace platform::ui
