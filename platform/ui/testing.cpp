/*
 * Routes test input and queries to the single window manager instance. Mouse, key and character
 * input go through MouseInput, KeyInput and CharInput, as real input does. Pixels, the window
 * count and the cursor are read back from the same instance. The headless screen size is set only
 * when that back end is the one in use.
 */
#include "platform/ui/testing.h"

#include "platform/base/text.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/window_manager.h"

namespace platform::ui::testing {
namespace {
WindowManager& Core() { return WindowManager::Instance(); }
}  // namespace

void InjectMouseMove(Window topLevel, Point position) {
    Core().MouseInput(topLevel, position, WindowManager::MouseAction::Move, false);
}

void InjectMouseButton(Window topLevel, Point position, MouseButton button, bool down) {
    Core().MouseInput(topLevel, position, down ? WindowManager::MouseAction::Down : WindowManager::MouseAction::Up,
                      button == MouseButton::Right);
}

void InjectClick(Window topLevel, Point position, MouseButton button) {
    // A click is always a press followed by a release at the same position, with no move between
    // them.
    InjectMouseButton(topLevel, position, button, true);
    InjectMouseButton(topLevel, position, button, false);
}

void InjectKey(Window topLevel, std::uint32_t virtualKey, bool down) { Core().KeyInput(topLevel, virtualKey, down); }

void InjectText(Window topLevel, std::string_view utf8) {
    // The text is decoded to UTF-32, and each code point is sent separately, in order.
    for (char32_t c : Utf8ToUtf32(utf8)) Core().CharInput(topLevel, c);
}

Bitmap ReadWindowPixels(Window window) { return Core().Compose(window); }

std::size_t WindowCount() { return Core().Count(); }

Cursor CurrentCursor() { return Core().CurrentCursor(); }

void SetHeadlessScreenSize(Size size) {
    if (HeadlessBackend* headless = Core().Headless()) headless->SetScreenSize(size);
}

}  // namespace platform::ui::testing
