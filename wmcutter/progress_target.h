#pragma once
// ProgressTarget: the trackbar a copy pass moves as it goes, so that a
// dialog shows how far a cut has come and keeps repainting meanwhile.
// Unset (the default) it does nothing. The trackbar's thread only.

#include <cstdint>

#include "platform/ui/window.h"

namespace wmcutter {

class ProgressTarget {
public:
    // At most this many pending window messages run after each sample.
    static constexpr int kMaxMessages = 10;

    void Set(platform::ui::Window trackbar) { trackbar_ = trackbar; }
    bool IsSet() const { return trackbar_ != platform::ui::Window::None; }

    // Puts the trackbar at `timeMs` (redrawn) and dispatches the thread's
    // pending messages, at most kMaxMessages, stopping at the first moment
    // none is pending. A quit request met there stays pending for the
    // thread's own loop.
    void Show(uint64_t timeMs) const;

private:
    platform::ui::Window trackbar_ = platform::ui::Window::None;
};

}  // namespace wmcutter
