#include "wmcutter/progress_target.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/control_messages.h"
#include "platform/ui/message_queue.h"

namespace wmcutter {

namespace ui = platform::ui;

void ProgressTarget::Show(uint64_t timeMs) const {
    if (!IsSet()) return;
    // Trackbar positions are signed 32-bit numbers.
    const auto position = static_cast<ui::LParam>(std::min<uint64_t>(timeMs, INT32_MAX));
    ui::SendMessage(trackbar_, ui::TBM_SETPOS, 1, position);
    ui::Message message;
    for (int i = 0; i < kMaxMessages && ui::PeekMessage(message); ++i) {
        if (message.message == ui::WM_QUIT) {
            // Taking it here would lose it: the thread's loop is to end.
            ui::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ui::DispatchMessage(message);
    }
}

}  // namespace wmcutter
