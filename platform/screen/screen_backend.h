#pragma once
// The screen a process grabs from: a factory of drivers and the source of the
// screen size, so that callers size their buffers from the same screen that
// the grabs read.
//
// The process's backend is chosen at first use: the X11 screen of $DISPLAY,
// or, when KVD_UI is "headless", an in-memory screen of 1024 x 768 pixels
// (SyntheticScreen). Tests and demonstrations install their own.

#include "platform/screen/screen_driver.h"

#include <memory>

namespace platform {

class ScreenBackend {
public:
    virtual ~ScreenBackend() = default;

    // A new, unopened driver on this screen. Thread-safe.
    virtual std::unique_ptr<ScreenDriver> NewDriver() = 0;
    // The second screen-capture library on this screen, or nullptr when the
    // backend has none. Thread-safe.
    virtual std::unique_ptr<ScreenCaptureLibrary> NewCaptureLibrary() = 0;
    // The current screen size; false when the screen cannot be reached.
    virtual bool Size(int32_t* width, int32_t* height) = 0;
};

// The installed backend, or the default chosen at first use.
ScreenBackend& CurrentScreenBackend();

// Installs a backend (nullptr restores the default). The caller keeps
// ownership and uninstalls it before destroying it; drivers already made keep
// working on the backend that made them.
void InstallScreenBackend(ScreenBackend* backend);

// Installs a backend for the lifetime of the guard.
class ScopedScreenBackend {
public:
    explicit ScopedScreenBackend(ScreenBackend& backend);
    ~ScopedScreenBackend();
    ScopedScreenBackend(const ScopedScreenBackend&) = delete;
    ScopedScreenBackend& operator=(const ScopedScreenBackend&) = delete;

private:
    ScreenBackend* previous_;
};

}  // namespace platform
