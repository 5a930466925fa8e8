#pragma once
// CPlayCtrlPnl: the thin progress and seek bar along the bottom of the
// player control. A child window of class "PlayCtrlPnl" that draws a
// two-line track with a three-row blue fill for the play position in whole
// percent, shows a hand over the clickable band around the track, and turns
// a click there into a percent that it hands to its seek callback. It knows
// nothing of the recording.
//
// Geometry (client pixels, W the panel's width, margin 8, track top 8):
//
//   y  8   track top line     x 8 .. W-9                 (68,75,94)
//   y  9   fill row 1         x 8 .. 7+L                 (132,197,255)
//   y 10   fill row 2         x 8 .. 7+L                 (15,65,205)
//   y 11   track bottom line  x 8 .. W-9                 (101,110,134)
//          fill row 3 over it x 8 .. 7+L                 (110,150,255)
//   else   background                                    (71,80,98)
//
//   L = (int)((W - 16) * (position / 100.0)), the position taken between
//   0 and 100 for drawing (the stored value is kept as given).
//   Clickable band: x 8 .. W-8 and y 8 .. 17, both ends included; a click
//   there gives ((x - 8) * 100) / (W - 16), truncated.
//
// Threads: SetPos may be called from any thread (the playback thread feeds
// it); everything else, and the window, belong to the thread that called
// Create. The seek callback runs on that thread, from the click.

#include <atomic>
#include <functional>

#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

namespace platform::ui {
class DeviceContext;
}

namespace pellorin {

class CPlayCtrlPnl {
public:
    // Receives the clicked percent.
    using SeekCallback = std::function<void(int percent)>;

    static constexpr const char* kClassName = "PlayCtrlPnl";
    static constexpr platform::ui::Color kBackground = platform::ui::Rgb(71, 80, 98);
    static constexpr platform::ui::Color kTrackTop = platform::ui::Rgb(68, 75, 94);
    static constexpr platform::ui::Color kTrackBottom = platform::ui::Rgb(101, 110, 134);
    static constexpr platform::ui::Color kFill[3] = {platform::ui::Rgb(132, 197, 255), platform::ui::Rgb(15, 65, 205),
                                                     platform::ui::Rgb(110, 150, 255)};

    CPlayCtrlPnl() = default;
    // Destroys the window when it still exists (on its thread).
    ~CPlayCtrlPnl();
    CPlayCtrlPnl(const CPlayCtrlPnl&) = delete;
    CPlayCtrlPnl& operator=(const CPlayCtrlPnl&) = delete;

    // Makes the panel's window: a visible child of `parent` at (0, 0) with
    // no size until the parent places it. Also when the earlier window is
    // gone (its parent was destroyed); the position is kept. False when the
    // window cannot be made or one still exists.
    bool Create(platform::ui::Window parent);
    platform::ui::Window window() const { return window_.load(); }

    // Bound before the first click; an empty callback is not called.
    void SetSeekCallback(SeekCallback callback) { seekCallback_ = std::move(callback); }

    // A new play position in percent: taken (and drawn) unless it equals
    // the current one; after a click, the first differing value is taken
    // only when it is larger (the clock just behind the clicked place is
    // skipped once), and the next ones as they come. Any thread.
    void SetPos(int percent);
    int position() const { return position_.load(); }
    // A click set the position and no differing SetPos has come since.
    bool clicked() const { return clicked_.load(); }

private:
    platform::ui::LResult ProcessWindowMessage(platform::ui::Window window, uint32_t message,
                                               platform::ui::WParam wParam, platform::ui::LParam lParam);
    void OnCreate(platform::ui::Window window);
    void OnSize(platform::ui::LParam lParam);
    void OnMouseMove(platform::ui::LParam lParam);
    void OnLButtonDown(platform::ui::LParam lParam);
    // Draws into the context in wParam when one is given, else paints.
    void OnPaint(platform::ui::WParam wParam);
    void Draw(platform::ui::DeviceContext& dc) const;
    // Whether the point lies in the clickable band.
    bool OverTrack(int x, int y) const;
    void Invalidate();

    int width_ = 0;
    const int margin_ = 8;
    std::atomic<int> position_{0};
    const int trackTop_ = 8;
    const int trackGap_ = 3;
    const int hitHeight_ = 9;
    SeekCallback seekCallback_;
    std::atomic<bool> clicked_{false};
    bool overTrack_ = false;  // as the last mouse move left it
    const int leftInset_ = 0;
    std::atomic<platform::ui::Window> window_{platform::ui::Window::None};
};

}  // namespace pellorin
