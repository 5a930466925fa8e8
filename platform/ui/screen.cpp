/*
 * Reads the back end and screen size, and flushes, through the display of the single window
 * manager instance.
 */
#include "platform/ui/screen.h"

#include "platform/ui/window_manager.h"

namespace platform::ui {

Backend ActiveBackend() { return WindowManager::Instance().Display().Kind(); }

Size GetScreenSize() { return WindowManager::Instance().Display().ScreenSize(); }

void Flush() { WindowManager::Instance().Display().Flush(); }

}  // namespace platform::ui
