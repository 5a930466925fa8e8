#pragma once
// The back end without a display: surfaces live in memory only, input comes
// from the test API, and the screen has a size that tests may set.

#include "platform/ui/display_backend.h"

#include <atomic>

namespace platform::ui {

class HeadlessBackend : public DisplayBackend {
public:
    Backend Kind() const override { return Backend::Headless; }
    Size ScreenSize() override { return Size{width_.load(), height_.load()}; }
    void SetScreenSize(Size size) {
        width_ = size.width;
        height_ = size.height;
    }

    void Created(Window, const Rect&, const std::string&, std::uint32_t, Window) override {}
    void Destroyed(Window) override {}
    void Shown(Window, bool, bool) override {}
    void Placed(Window, const Rect&) override {}
    void Raised(Window) override {}
    void Embedded(Window, std::uint64_t, const Rect&) override {}
    void Changed(Window) override {}
    void CursorChanged(Window, Cursor) override {}
    void Flush() override {}
    void Stop() override {}

private:
    std::atomic<int> width_{1920};
    std::atomic<int> height_{1080};
};

}  // namespace platform::ui
