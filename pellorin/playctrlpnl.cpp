#include "pellorin/playctrlpnl.h"

#include <algorithm>

#include "platform/ui/device_context.h"

namespace pellorin {

namespace ui = platform::ui;

CPlayCtrlPnl::~CPlayCtrlPnl() {
    const ui::Window window = window_.load();
    if (window != ui::Window::None) ui::DestroyWindow(window);
}

bool CPlayCtrlPnl::Create(ui::Window parent) {
    if (ui::IsWindow(window_.load())) return false;
    // One class for every panel of the process; it sets no cursor (the
    // panel sets it on every move) and gets its background at WM_CREATE.
    ui::RegisterWindowClass(ui::WindowClass{.name = kClassName});
    const ui::Window window = ui::CreateWindow(ui::WindowParams{
        .className = kClassName,
        .style = ui::WS_CHILD | ui::WS_VISIBLE,
        .parent = parent,
        .proc = [this](ui::Window w, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
            return ProcessWindowMessage(w, message, wParam, lParam);
        }});
    window_.store(window);
    return window != ui::Window::None;
}

ui::LResult CPlayCtrlPnl::ProcessWindowMessage(ui::Window window, uint32_t message, ui::WParam wParam,
                                               ui::LParam lParam) {
    switch (message) {
    case ui::WM_LBUTTONDOWN:
        OnLButtonDown(lParam);
        return 0;
    case ui::WM_PAINT:
        OnPaint(wParam);
        return 0;
    case ui::WM_CREATE:
        OnCreate(window);
        return 0;
    case ui::WM_SIZE:
        OnSize(lParam);
        return 0;
    case ui::WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return 0;
    case ui::WM_NCDESTROY:
        window_.store(ui::Window::None);
        return 0;
    default:
        return ui::DefWindowProc(window, message, wParam, lParam);
    }
}

void CPlayCtrlPnl::OnCreate(ui::Window window) {
    // The handle is needed by the messages CreateWindow sends before it
    // returns.
    window_.store(window);
    ui::SetClassBackground(window, kBackground);
}

void CPlayCtrlPnl::OnSize(ui::LParam lParam) { width_ = static_cast<int>(ui::LoWord(lParam)); }

bool CPlayCtrlPnl::OverTrack(int x, int y) const {
    return leftInset_ + margin_ <= x && x <= width_ - margin_ && trackTop_ <= y && y <= trackTop_ + hitHeight_;
}

void CPlayCtrlPnl::OnMouseMove(ui::LParam lParam) {
    overTrack_ = OverTrack(ui::GetXLParam(lParam), ui::GetYLParam(lParam));
    ui::SetCursor(overTrack_ ? ui::Cursor::Hand : ui::Cursor::Arrow);
    Invalidate();
}

void CPlayCtrlPnl::OnLButtonDown(ui::LParam lParam) {
    const int x = ui::GetXLParam(lParam);
    // The band as the last move left it, and the click's own place: the
    // panel may have moved under a pointer that stood still.
    if (!overTrack_ || !OverTrack(x, ui::GetYLParam(lParam))) return;
    // A 16-pixel panel has a track of no length: no percent to give.
    const int track = width_ - 2 * margin_;
    if (track <= 0) return;
    clicked_.store(true);
    const int percent = ((x - margin_ - leftInset_) * 100) / track;
    if (percent == position_.load()) return;
    position_.store(percent);
    Invalidate();
    // A copy: the callback may end with this panel's window destroyed.
    if (SeekCallback callback = seekCallback_) callback(percent);
}

void CPlayCtrlPnl::OnPaint(ui::WParam wParam) {
    // A context handed over is drawn into as it is; painting is begun (the
    // background erased, the window validated) only without one.
    if (ui::DeviceContext* given = ui::ContextFromParam(wParam)) {
        Draw(*given);
        return;
    }
    ui::PaintScope paint(window_.load());
    Draw(paint.Dc());
}

void CPlayCtrlPnl::Draw(ui::DeviceContext& dc) const {
    const int left = leftInset_ + margin_;
    const int right = width_ - margin_;
    // The last update of a run can pass 100 %; the fill still ends with
    // the track.
    const int percent = std::clamp(position_.load(), 0, 100);
    const int fill = static_cast<int>((width_ - 2 * margin_) * (percent / 100.0));
    dc.DrawLine({left, trackTop_}, {right, trackTop_}, kTrackTop);
    dc.DrawLine({left, trackTop_ + trackGap_}, {right, trackTop_ + trackGap_}, kTrackBottom);
    for (int row = 0; row < 3; ++row) {
        dc.DrawLine({left, trackTop_ + 1 + row}, {left + fill, trackTop_ + 1 + row}, kFill[row]);
    }
}

void CPlayCtrlPnl::SetPos(int percent) {
    const int current = position_.load();
    if (percent == current) return;
    if (!clicked_.load()) {
        position_.store(percent);
        Invalidate();
        return;
    }
    if (percent > current) {
        position_.store(percent);
        Invalidate();
    }
    clicked_.store(false);
}

void CPlayCtrlPnl::Invalidate() { ui::InvalidateRect(window_.load(), std::nullopt, true); }

}  // namespace pellorin
