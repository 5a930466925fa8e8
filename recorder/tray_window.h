#pragma once
// TrayWindow: the tray controller's window as the recorder posts to it
// (ipc_tray_window.h in the program, a fake in tests).

#include <cstdint>

namespace recorder {

// The tray controller's window, found at start. Any thread.
class TrayWindow {
public:
    virtual ~TrayWindow() = default;
    // Posts `message` (wParam and lParam 0); failures are not reported.
    virtual void Post(uint32_t message) = 0;
};

}  // namespace recorder
