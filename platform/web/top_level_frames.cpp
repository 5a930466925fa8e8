#include "platform/web/top_level_frames.h"

#include <mutex>

namespace platform::web {

namespace {

constexpr const char* kFrameClass = "KvdControlFrame";

// The class is the process's: registered by the first set of frames (one
// per browser) and unregistered by the last, so that one browser's end
// never takes it from another's frames.
std::mutex g_classMutex;
int g_classUsers = 0;

}  // namespace

TopLevelFrames::TopLevelFrames(ui::Point origin) : origin_(origin) {
    std::lock_guard lock(g_classMutex);
    if (g_classUsers++ > 0) return;
    // Black until the control paints, like the host tool's window.
    ui::RegisterWindowClass(ui::WindowClass{.name = kFrameClass,
                                            .proc = ui::DefWindowProc,
                                            .background = ui::kBlack,
                                            .cursor = ui::Cursor::Arrow});
}

TopLevelFrames::~TopLevelFrames() {
    std::lock_guard lock(g_classMutex);
    if (--g_classUsers == 0) ui::UnregisterWindowClass(kFrameClass);
}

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
