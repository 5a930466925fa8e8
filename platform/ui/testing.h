#pragma once
// Test access to the ui: input injected as if it came from the user, the
// pixels of a window, the cursor, and the headless screen size. Injected
// input takes the same path as real input (hit testing of children, double
// clicks, class cursors) and is posted to the owner of the window hit.

#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"
#include "platform/ui/window.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::ui::testing {

enum class MouseButton { Left, Right };

// Position in the client area of a top-level window.
void InjectMouseMove(Window topLevel, Point position);
void InjectMouseButton(Window topLevel, Point position, MouseButton button, bool down);
// A press and release at the position.
void InjectClick(Window topLevel, Point position, MouseButton button = MouseButton::Left);
// A key to the focus window when it lies in the top-level window's tree,
// otherwise to the top-level window itself.
void InjectKey(Window topLevel, std::uint32_t virtualKey, bool down);
// Typed text (UTF-8), one WM_CHAR per character, to where keys go.
void InjectText(Window topLevel, std::string_view utf8);

// The client area as shown: the window's surface with its visible children
// drawn over it.
Bitmap ReadWindowPixels(Window window);

// How many windows exist, of every thread: a test's check that what it
// made is gone.
std::size_t WindowCount();

// The cursor last set (by a class cursor or SetCursor).
Cursor CurrentCursor();

// Headless back end: the screen size GetScreenSize reports (1920 x 1080 at
// start).
void SetHeadlessScreenSize(Size size);

}  // namespace platform::ui::testing
