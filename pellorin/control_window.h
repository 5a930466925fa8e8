#pragma once
// ControlWindow: the window side of the player control. It owns the play
// engine from its window's WM_CREATE to its WM_DESTROY, and the progress
// panel (CPlayCtrlPnl) once ShowProgressBar is set; it paints the engine's
// picture, enters full screen on a double click, turns the playback
// thread's buffering notices and the panel's clicks into events, and
// raises them through ControlEvents. The COM control wraps it, forwarding
// its members to engine().
//
// Window messages: WM_CREATE makes the engine (and the panel when
// ShowProgressBar is already set) and turns the class background black;
// WM_SIZE puts the panel at (0, h - 20), w x 45, on top (only its top 20
// rows lie inside the control); WM_LBUTTONDBLCLK enters full screen;
// WM_PAINT erases, then repaints the engine's picture into its target
// window; WM_PLAYSTATECHANGE sets the engine's caption flag and raises
// PlayStateChange; WM_DESTROY stops and releases the engine.
//
// Threads: everything on the user-interface thread that calls Create,
// except what the playback thread reaches through PlayControl
// (ShowProgressBar, SetProgressPos). engine() hands out shared ownership:
// a caller that holds it across a call that raises events keeps the
// engine alive when a handler destroys the window.

#include <atomic>
#include <cstdint>
#include <memory>

#include "pellorin/control_events.h"
#include "pellorin/play_control.h"
#include "pellorin/play_engine.h"
#include "pellorin/playctrlpnl.h"
#include "platform/ui/window.h"

namespace pellorin {

class ControlWindow final : public PlayControl {
public:
    static constexpr const char* kClassName = "KVDPlayerCtrl";
    // The panel's place: its top this far above the control's bottom, and
    // its height (most of it below the control, clipped).
    static constexpr int kPanelStrip = 20;
    static constexpr int kPanelHeight = 45;

    // events: where the events go (not owned; may be null).
    explicit ControlWindow(ControlEvents* events);
    // Destroys the window when it still exists (which stops the engine),
    // then the panel.
    ~ControlWindow() override;
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // Makes the control's window, a visible child of `parent` at `rect`;
    // the caller's thread becomes the control's. None when it cannot be
    // made or a window already exists. May be called again once the window
    // is gone: the new one gets a new engine, with no recording open.
    platform::ui::Window Create(platform::ui::Window parent, const platform::ui::Rect& rect);
    platform::ui::Window window() const { return window_; }

    // The engine, while the window exists; else none.
    std::shared_ptr<PlayEngine> engine() const { return engine_; }
    // The panel, once made; it lives as long as this object.
    CPlayCtrlPnl* panel() const { return panel_.get(); }

    // The ShowProgressBar property. Setting it true makes the panel when the
    // window exists and has none (else at WM_CREATE); setting it false
    // leaves a panel in place.
    bool ShowProgressBar() const override { return showProgressBar_.load(); }
    void SetShowProgressBar(bool show);

    // The panel's seek callback: while a run exists, seeks to percent of the
    // duration (0 seeks to 1 ms) and raises PosChange with that time.
    void OnProgressSeek(int percent);

    // PlayControl, for the engine.
    void SetProgressPos(int percent) override;
    void FireSeekPosOver() override;

private:
    platform::ui::LResult ProcessWindowMessage(platform::ui::Window window, uint32_t message,
                                               platform::ui::WParam wParam, platform::ui::LParam lParam);
    void OnCreate(platform::ui::Window window);
    void OnSize(platform::ui::LParam lParam);
    // The panel along the bottom of a client area of that size.
    void PlacePanel(int width, int height);
    void OnLButtonDblClk();
    void OnPaint();
    void OnPlayStateChange(platform::ui::LParam lParam);
    void OnDestroy();
    // Makes the panel, or its window again, when the property asks for it.
    void MakePanel();

    ControlEvents* const events_;
    std::unique_ptr<CPlayCtrlPnl> panel_;
    // The panel as the playback thread sees it: published once its window
    // exists, and gone only with this object.
    std::atomic<CPlayCtrlPnl*> fedPanel_{nullptr};
    std::shared_ptr<PlayEngine> engine_;
    std::atomic<bool> showProgressBar_{false};
    platform::ui::Window window_ = platform::ui::Window::None;
};

}  // namespace pellorin
