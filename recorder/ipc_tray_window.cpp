/*
 * Locates the tray controller's window by its class and keeps its address; each posted message
 * code is forwarded to that address.
 */
#include "recorder/ipc_tray_window.h"

#include "recorder/recorder_messages.h"

namespace recorder {

std::unique_ptr<TrayWindow> IpcTrayWindow::Find() {
    auto address = platform::ipc::FindWindow(kTrayWindowClass);
    if (!address) return nullptr;
    return std::make_unique<IpcTrayWindow>(std::move(*address));
}

void IpcTrayWindow::Post(uint32_t message) { platform::ipc::PostMessage(address_, message); }

}  // namespace recorder
