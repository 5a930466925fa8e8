#include "platform/web/top_level_frames.h"

namespace platform::web {

namespace {

constexpr const char* kFrameClass = "KvdControlFrame";

}  // namespace

TopLevelFrames::TopLevelFrames(ui::Point origin) : origin_(origin) {
    // Black until the control paints, like the host tool's window.
    ui::RegisterWindowClass(ui::WindowClass{.name = kFrameClass,
                                            .proc = ui::DefWindowProc,
                                            .background = ui::kBlack,
                                            .cursor = ui::Cursor::Arrow});
}

TopLevelFrames::~TopLevelFrames() { ui::UnregisterWindowClass(kFrameClass); }

ui::Rect TopLevelFrames::ScreenRect(const PageBox& box) const {
    return ui::Rect::FromSize(origin_.x + box.left, origin_.y + box.top, box.width, box.height);
}

ui::Window TopLevelFrames::Create(const PageBox& box) {
    // Made hidden: a window the window manager has framed once is not
    // embedded cleanly.
    const ui::Window frame = ui::CreateWindow(
        ui::WindowParams{.className = kFrameClass, .style = ui::WS_POPUP, .rect = ScreenRect(box)});
    if (frame == ui::Window::None) return frame;
    if (foreignParent_ != 0 && !ui::EmbedWindow(frame, foreignParent_)) {
        ui::DestroyWindow(frame);
        return ui::Window::None;
    }
    if (box.visible) Place(frame, box);
    return frame;
}

void TopLevelFrames::Place(ui::Window frame, const PageBox& box) {
    ui::SetWindowPos(frame, ScreenRect(box),
                     ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | (box.visible ? ui::SWP_SHOWWINDOW : ui::SWP_HIDEWINDOW));
}

void TopLevelFrames::Destroy(ui::Window frame) { ui::DestroyWindow(frame); }

}  // namespace platform::web
