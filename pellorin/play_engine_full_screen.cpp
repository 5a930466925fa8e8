// PlayEngine: the full-screen window, entering and leaving full screen.
#include <cstdio>
#include <string>

#include "pellorin/play_engine.h"
#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"

namespace pellorin {

namespace ui = platform::ui;

namespace {

std::string HexName(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The pictures full screen holds at the screen's size: the window's own and
// the canvas's memory surface that composes it.
size_t FullScreenPicturesSize(ui::Size screen) {
    if (screen.width <= 0 || screen.height <= 0) return 0;
    return 2 * static_cast<size_t>(ui::StrideFor24Bit(screen.width)) * static_cast<size_t>(screen.height);
}

}  // namespace

void PlayEngine::CreateFullScreenWindow() {
    // Each engine has a class of its own, named after the tick. Two engines
    // made in the same millisecond would share a name and the second could
    // not register it, so the following values are tried as well.
    const uint32_t tick = platform::TickCount();
    uint32_t error = 0;
    for (int attempt = 0; attempt < kFullScreenClassNames; ++attempt) {
        fullScreenClassName_ = HexName(tick + static_cast<uint32_t>(attempt));
        error = ui::RegisterWindowClass(ui::WindowClass{.name = fullScreenClassName_,
                                                        .style = ui::CS_DBLCLKS,
                                                        .proc = &PlayEngine::FullScreenWndProc,
                                                        .background = ui::kBlack});
        if (error != ui::ERROR_CLASS_ALREADY_EXISTS) break;
    }
    ownsFullScreenClass_ = error == 0;
    if (!ownsFullScreenClass_) {
        // The system's own form of the report: the code as a floating-point
        // number ("1410.000000").
        char text[32];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(error));
        platform::DebugOutput(text);
        // As before the retries: the window is made with whatever class of
        // the first name exists.
        fullScreenClassName_ = HexName(tick);
    }

    const ui::Size screen = ui::GetScreenSize();
    screenWidth_ = screen.width;
    screenHeight_ = screen.height;
    // Without a size while hidden: a window's picture has the window's
    // size, and a screen-sized one for every player of a page would cost
    // megabytes each before any of them is shown. Entering gives it the
    // screen's size.
    fullScreenWindow_ = ui::CreateWindow(ui::WindowParams{.className = fullScreenClassName_,
                                                          .style = ui::WS_POPUP,
                                                          .rect = ui::Rect{0, 0, 0, 0},
                                                          .parent = fullScreenOwner_,
                                                          .proc = &PlayEngine::FullScreenWndProc});
    if (fullScreenWindow_ == ui::Window::None) {
        ui::MessageBox(ui::Window::None, kCreateWindowFailed, "", ui::MB_OK);
        return;
    }
    ui::SetWindowUserData(fullScreenWindow_, this);
    ui::ShowWindow(fullScreenWindow_, ui::SW_HIDE);
}

void PlayEngine::DestroyFullScreenWindow() {
    if (fullScreenWindow_ != ui::Window::None) {
        // The engine is going: the window's last messages must not reach it.
        ui::SetWindowUserData(fullScreenWindow_, nullptr);
        ui::DestroyWindow(fullScreenWindow_);
        fullScreenWindow_ = ui::Window::None;
    }
    // Only the class this engine registered: one of that name made by
    // another engine is that engine's to remove.
    if (ownsFullScreenClass_) ui::UnregisterWindowClass(fullScreenClassName_);
    ownsFullScreenClass_ = false;
}

bool PlayEngine::fullScreen() const {
    return fullScreenWindow_ != ui::Window::None && targetWindow_.load() == fullScreenWindow_;
}

void PlayEngine::EnterFullScreen() {
    // Without its window, entering would send every picture to a window
    // that does not exist and no Esc could bring them back.
    if (!ui::IsWindow(fullScreenWindow_)) return;
    const ui::Size screen = ui::GetScreenSize();
    const size_t pictures = FullScreenPicturesSize(screen);
    if (!fullScreenShare_.Resize(pictures)) {
        platform::DebugOutput("PlayEngine: full screen refused: its pictures: " +
                              PictureBudget::Players().Refusal(pictures) + "\n");
        return;
    }
    fullScreenEvent_.Reset();
    if (targetWindow_.load() != fullScreenWindow_) savedTarget_ = targetWindow_.load();
    targetWindow_.store(fullScreenWindow_);
    screenWidth_ = screen.width;
    screenHeight_ = screen.height;
    ui::SetWindowPos(fullScreenWindow_, ui::Rect{0, 0, screenWidth_, screenHeight_},
                     ui::SWP_SHOWWINDOW | ui::SWP_FRAMECHANGED);
    ui::BringWindowToTop(fullScreenWindow_);
    ui::ShowWindow(fullScreenWindow_, ui::SW_SHOW);
    ui::InvalidateRect(fullScreenWindow_, std::nullopt, true);
    fullScreenEvent_.Set();
}

void PlayEngine::LeaveFullScreen() {
    if (!fullScreen()) return;
    fullScreenEvent_.Reset();
    ui::ShowWindow(fullScreenWindow_, ui::SW_HIDE);
    targetWindow_.store(savedTarget_);
    // The hidden window and the memory surface give their screen-sized
    // pictures back; the control window's next picture is composed at its
    // own size.
    ui::SetWindowPos(fullScreenWindow_, ui::Rect{0, 0, 0, 0},
                     ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    canvas_->DropSurface();
    fullScreenShare_.Resize(0);
    ui::InvalidateRect(savedTarget_, std::nullopt, true);
    fullScreenEvent_.Set();
}

void PlayEngine::FullScreenWindowDestroyed() {
    // Full screen cannot go on without the window; the picture goes back to
    // the control (which is usually on its way out too).
    LeaveFullScreen();
    fullScreenWindow_ = ui::Window::None;
}

ui::LResult PlayEngine::FullScreenWndProc(ui::Window window, uint32_t message, ui::WParam wParam,
                                          ui::LParam lParam) {
    auto* engine = static_cast<PlayEngine*>(ui::GetWindowUserData(window));
    if (engine == nullptr) return ui::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case ui::WM_PAINT: {
        // Painting begins (erasing the invalid area black) before the
        // picture is drawn, so that the erasing cannot cover it.
        ui::PaintScope paint(window);
        engine->Repaint(false);
        return 0;
    }
    case ui::WM_KEYDOWN:
        if (wParam == ui::VK_ESCAPE) engine->LeaveFullScreen();
        return 0;
    case ui::WM_LBUTTONDBLCLK:
        engine->LeaveFullScreen();
        return 0;
    case ui::WM_CLOSE:
        // A window manager's close leaves full screen; the window stays for
        // the next entry.
        engine->LeaveFullScreen();
        return 0;
    case ui::WM_DESTROY:
        engine->FullScreenWindowDestroyed();
        return 0;
    default:
        return ui::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace pellorin
