#pragma once
// IpcTrayWindow: the tray controller's window of class "TtraymainForm",
// reached through the ipc stand-in. Post is safe from any thread.

#include "platform/ipc/posting.h"
#include "recorder/tray_window.h"

#include <memory>

namespace recorder {

class IpcTrayWindow : public TrayWindow {
public:
    explicit IpcTrayWindow(platform::ipc::WindowAddress address) : address_(std::move(address)) {}
    // The controller's window, or null when none is there.
    static std::unique_ptr<TrayWindow> Find();
    void Post(uint32_t message) override;

private:
    platform::ipc::WindowAddress address_;
};

}  // namespace recorder
