#pragma once
// PlayControl: what the play engine needs of the control that owns it. The
// control implements it and hands itself to PlayEngine::SetControl right
// after constructing the engine; an engine without a control plays without
// a progress bar and raises no events.
//
// Threads: ShowProgressBar and SetProgressPos are called on the playback
// thread (once per run, and at every pass of a run that is not paused);
// FireSeekPosOver on the thread that called PlayEngine::Seek (the control's
// user-interface thread), with no lock of the engine held, so a handler may
// call the engine again. The control's buffering notice travels as the
// posted window message WM_PLAYSTATECHANGE, never through this interface.

#include "platform/ui/messages.h"

namespace pellorin {

// Posted by the playback thread to the control window: wParam 0, lParam 1
// when a wait for downloaded data begins, 0 when it ends.
inline constexpr std::uint32_t WM_PLAYSTATECHANGE = platform::ui::WM_USER + 500;

class PlayControl {
public:
    virtual ~PlayControl() = default;

    // The control's ShowProgressBar property; while true, every present of
    // the run keeps the bottom FrameCanvas::kBarReserve pixels free.
    virtual bool ShowProgressBar() const = 0;
    // The play position in whole percent for the progress panel; a control
    // without a panel ignores it.
    virtual void SetProgressPos(int percent) = 0;
    // Raises SeekPosOver: a seek was accepted and the reader positioned.
    virtual void FireSeekPosOver() = 0;
};

}  // namespace pellorin
