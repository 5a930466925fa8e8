#pragma once
// The messages between the tray controller and the recorder (values fixed by
// the controller), and the class name by which the recorder finds the
// controller's window. wParam and lParam are 0 in both directions.

#include "platform/ui/messages.h"

#include <cstdint>
#include <string_view>

namespace recorder {

// Controller -> the recorder's main thread.
inline constexpr std::uint32_t WM_REC_START = platform::ui::WM_USER + 249;  // 0x4F9: start or resume
inline constexpr std::uint32_t WM_REC_PAUSE = platform::ui::WM_USER + 250;  // 0x4FA: pause
inline constexpr std::uint32_t WM_REC_STOP = platform::ui::WM_USER + 251;   // 0x4FB: stop and end
// Recorder -> the controller's window, posted.
inline constexpr std::uint32_t WM_REC_FAILED = platform::ui::WM_USER + 252;            // 0x4FC
inline constexpr std::uint32_t WM_REC_VERSION_MISMATCH = platform::ui::WM_USER + 253;  // 0x4FD

inline constexpr std::string_view kTrayWindowClass = "TtraymainForm";

static_assert(WM_REC_START == 0x4F9 && WM_REC_VERSION_MISMATCH == 0x4FD);

}  // namespace recorder
