#include "pellorin/control_window.h"

#include "platform/ui/device_context.h"

namespace pellorin {

namespace ui = platform::ui;

ControlWindow::ControlWindow(ControlEvents* events) : events_(events) {}

ControlWindow::~ControlWindow() {
    if (ui::IsWindow(window_)) ui::DestroyWindow(window_);
    engine_.reset();
    fedPanel_.store(nullptr);
    panel_.reset();
}

ui::Window ControlWindow::Create(ui::Window parent, const ui::Rect& rect) {
    if (ui::IsWindow(window_)) return ui::Window::None;
    // One class for every control of the process, with the window colour
    // until the first window turns it black.
    ui::RegisterWindowClass(ui::WindowClass{.name = kClassName,
                                            .style = ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS,
                                            .background = ui::kWhite,
                                            .cursor = ui::Cursor::Arrow});
    return ui::CreateWindow(ui::WindowParams{
        .className = kClassName,
        .style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN,
        .rect = rect,
        .parent = parent,
        .proc = [this](ui::Window window, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
            return ProcessWindowMessage(window, message, wParam, lParam);
        }});
}

void ControlWindow::SetShowProgressBar(bool show) {
    showProgressBar_.store(show);
    if (show && ui::IsWindow(window_)) MakePanel();
}

void ControlWindow::MakePanel() {
    if (panel_ && ui::IsWindow(panel_->window())) return;
    if (!panel_) {
        panel_ = std::make_unique<CPlayCtrlPnl>();
        panel_->SetSeekCallback([this](int percent) { OnProgressSeek(percent); });
    }
    // A window made again (the control's was destroyed and made anew)
    // gets the panel's window again too.
    if (panel_->Create(window_)) {
        fedPanel_.store(panel_.get());
        // Made after the window's last WM_SIZE when ShowProgressBar is set on
        // an active control (as a page's script does): placed now.
        const ui::Rect client = ui::GetClientRect(window_);
        PlacePanel(client.Width(), client.Height());
    }
}

void ControlWindow::OnProgressSeek(int percent) {
    // Held for the whole call: a handler of SeekPosOver or PosChange may
    // destroy the window, which releases the engine.
    const std::shared_ptr<PlayEngine> engine = engine_;
    if (!engine || !engine->playing()) return;
    // In 64 bits: percent x duration passes 32 bits for recordings longer
    // than 42,949,672 ms.
    const uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(percent)) * engine->Duration();
    const auto time = static_cast<uint32_t>(product / 100);
    // A handler of SeekPosOver may let go of the control (and so of this
    // object); PosChange still has to be raised.
    ControlEvents* const events = events_;
    if (events) events->HoldForEvents();
    engine->Seek(time == 0 ? 1 : time);
    if (events) {
        events->PosChange(static_cast<int>(time));
        events->ReleaseAfterEvents();
    }
}

void ControlWindow::SetProgressPos(int percent) {
    if (CPlayCtrlPnl* panel = fedPanel_.load()) panel->SetPos(percent);
}

void ControlWindow::FireSeekPosOver() {
    if (events_) events_->SeekPosOver();
}

ui::LResult ControlWindow::ProcessWindowMessage(ui::Window window, uint32_t message, ui::WParam wParam,
                                                ui::LParam lParam) {
    switch (message) {
    case ui::WM_CREATE:
        OnCreate(window);
        return 0;
    case ui::WM_SIZE:
        OnSize(lParam);
        return 0;
    case ui::WM_LBUTTONDBLCLK:
        OnLButtonDblClk();
        return 0;
    case ui::WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_PLAYSTATECHANGE:
        OnPlayStateChange(lParam);
        return 0;
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    default:
        return ui::DefWindowProc(window, message, wParam, lParam);
    }
}

void ControlWindow::OnCreate(ui::Window window) {
    window_ = window;
    engine_ = std::make_shared<PlayEngine>(window);
    engine_->SetControl(this);
    ui::SetClassBackground(window, ui::kBlack);
    if (showProgressBar_.load()) MakePanel();
}

void ControlWindow::OnSize(ui::LParam lParam) {
    PlacePanel(static_cast<int>(ui::LoWord(lParam)), static_cast<int>(ui::HiWord(lParam)));
}

void ControlWindow::PlacePanel(int width, int height) {
    if (!showProgressBar_.load() || !panel_) return;
    ui::SetWindowPos(panel_->window(), ui::Rect::FromSize(0, height - kPanelStrip, width, kPanelHeight), 0);
}

void ControlWindow::OnLButtonDblClk() {
    if (engine_) engine_->EnterFullScreen();
}

void ControlWindow::OnPaint() {
    // Painting begins (erasing black) before the picture is drawn, so that
    // the erasing cannot cover it.
    ui::PaintScope paint(window_);
    if (engine_) engine_->Repaint(false);
}

void ControlWindow::OnPlayStateChange(ui::LParam lParam) {
    if (engine_) engine_->SetShowCaption(lParam == 1);
    if (events_) events_->PlayStateChange(static_cast<int>(lParam));
}

void ControlWindow::OnDestroy() {
    if (engine_) {
        engine_->Stop();
        // The run is joined: nothing of the engine reaches this object
        // again, even while a caller still holds the engine.
        engine_->SetControl(nullptr);
        engine_.reset();
    }
    window_ = ui::Window::None;
}

}  // namespace pellorin
