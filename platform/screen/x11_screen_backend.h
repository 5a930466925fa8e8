#pragma once
// The X11 screen: drivers on the root window of an X display (DAMAGE for the
// changed region, XFixes for its bounding box, MIT-SHM for the pixels).

#include "platform/screen/screen_backend.h"

#include <string>

namespace platform {

class X11ScreenBackend : public ScreenBackend {
public:
    // `displayName` empty: the display named by $DISPLAY.
    explicit X11ScreenBackend(std::string displayName = {});

    std::unique_ptr<ScreenDriver> NewDriver() override;
    // X11 offers no second capture library: always nullptr.
    std::unique_ptr<ScreenCaptureLibrary> NewCaptureLibrary() override;
    // Connects briefly and reads the size of the default screen's root.
    bool Size(int32_t* width, int32_t* height) override;

private:
    std::string displayName_;
};

}  // namespace platform
