#pragma once
// ScreenWatch: a test's own connection to an X display, for looking at what
// other clients show and giving input as a user would: conditions checked
// again whenever something is drawn, mapped or unmapped on the screen
// (XDamage on the root window and its structure events) under a generous
// guard that only catches hangs; pixels and window properties read back;
// XTest pointer and keys; screenshots kept as PNG with the test output.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "tests/support/x11/x_pixels.h"

struct _XDisplay;

namespace capserver_test {

using XWindowId = unsigned long;

// 0x00RRGGBB pixels of an area (or 0xAARRGGBB of a 32-bit window), top row
// first.
using Pixels = testsupport::XPixels;

// X errors on `display` (another client's window went while it was looked
// at) are ignored from now on; other connections' errors go to the handler
// that was installed before.
void IgnoreXErrorsOf(_XDisplay* display);

class ScreenWatch {
public:
    // Throws std::runtime_error when the display does not open or lacks
    // XDamage or XTest.
    explicit ScreenWatch(const std::string& display);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Checks `done` now and after each change on the screen until it holds;
    // false when the guard passed first.
    bool WaitUntil(const std::function<bool()>& done, int guardMs = 20000);

    Pixels ReadScreen(const platform::ui::Rect& area);
    // A window's own pixels (with alpha for a 32-bit window); empty when it
    // cannot be read.
    Pixels ReadWindow(XWindowId window);
    // Where a window lies on the screen; empty when it is gone.
    platform::ui::Rect WindowRect(XWindowId window);
    // _NET_WM_NAME; none when the window has none or is gone.
    std::optional<std::string> WindowName(XWindowId window);
    // The override-redirect windows mapped on the root window whose EWMH
    // type is `type` ("_NET_WM_WINDOW_TYPE_POPUP_MENU", ...).
    std::vector<XWindowId> MappedWindowsOfType(const char* type);

    void MovePointer(platform::ui::Point to);
    // A press and release of `button` (1 left, 3 right) where the pointer is.
    void Click(unsigned button);
    void PressKey(const char* keySymbol);  // "Escape", ...

    // The whole screen as `name`.png in $KVD_TEST_OUTPUT/`folder`; its path.
    std::string SaveScreenshot(const std::string& folder, const std::string& name);

private:
    void TakeEvents(bool& changed);

    _XDisplay* display_;
    XWindowId root_ = 0;
    unsigned long damage_ = 0;
    int damageEvent_ = 0;
};

}  // namespace capserver_test
