#pragma once
// TopLevelFrames: control frames as borderless top-level windows of the ui
// stand-in (WS_POPUP), placed at the proxy's box shifted by the origin of
// the page's view. With a foreign parent (the browser's X window) each frame
// is embedded into it before it is first shown, and the origin is the
// view's offset in that window; without, frames are placed on the screen.
// Headless runs record them. The frames' window class is shared by every
// TopLevelFrames of the process and lives while one of them does.

#include <cstdint>

#include "platform/ui/geometry.h"
#include "platform/web/control_frames.h"

namespace platform::web {

class TopLevelFrames : public ControlFrames {
public:
    explicit TopLevelFrames(ui::Point origin = {});
    ~TopLevelFrames() override;

    // The view moved: boxes placed from now on are shifted by `origin`.
    void SetOrigin(ui::Point origin) { origin_ = origin; }
    // Frames made from now on are embedded into `foreignParent` (0: none).
    void SetForeignParent(std::uint64_t foreignParent) { foreignParent_ = foreignParent; }

    ui::Window Create(const PageBox& box) override;
    void Place(ui::Window frame, const PageBox& box) override;
    void Destroy(ui::Window frame) override;

private:
    ui::Rect ScreenRect(const PageBox& box) const;

    ui::Point origin_;
    std::uint64_t foreignParent_ = 0;
};

}  // namespace platform::web
