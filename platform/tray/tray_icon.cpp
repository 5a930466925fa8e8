#include "platform/tray/tray_icon.h"

#include <algorithm>
#include <memory>

#include "platform/base/debug_output.h"
#include "platform/tray/headless_tray.h"
#include "platform/tray/x11_tray.h"
#include "platform/ui/screen.h"

namespace platform::tray {
namespace {

constexpr size_t kMaxTipBytes = 127;

// The tip cut to what the tray keeps, never inside a UTF-8 sequence.
std::string KeptTip(const std::string& tip) {
    if (tip.size() <= kMaxTipBytes) return tip;
    size_t end = kMaxTipBytes;
    while (end > 0 && (static_cast<unsigned char>(tip[end]) & 0xC0) == 0x80) --end;
    return tip.substr(0, end);
}

// Ends the back end's threads before the process's static objects go.
struct BackendShutdown {
    TrayBackend* backend;
    ~BackendShutdown() { backend->Stop(); }
};

TrayBackend& Active() {
    // Never destroyed: a window's owner may still remove its icon while the
    // process ends.
    static TrayBackend* backend = []() -> TrayBackend* {
        if (ui::ActiveBackend() == ui::Backend::X11) {
            if (std::unique_ptr<TrayBackend> x11 = MakeX11Tray()) return x11.release();
            DebugOutput("tray: the display cannot carry tray icons; they stay in the process");
        }
        return &HeadlessTray::Instance();
    }();
    static BackendShutdown shutdown{backend};
    return *backend;
}

NotifyIconData Kept(const NotifyIconData& data) {
    NotifyIconData kept = data;
    kept.tip = KeptTip(data.tip);
    return kept;
}

}  // namespace

bool AddTrayIcon(const NotifyIconData& data) {
    if (!ui::IsWindow(data.window)) return false;
    return Active().Add(Kept(data));
}

bool ModifyTrayIcon(const NotifyIconData& data) { return Active().Modify(Kept(data)); }

bool DeleteTrayIcon(ui::Window window, uint32_t id) { return Active().Delete(window, id); }

bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) {
    if (items.empty() || !ui::IsWindow(owner)) return false;
    return Active().TrackPopupMenu(items, at, owner);
}

ui::Point GetCursorPos() { return Active().CursorPos(); }

}  // namespace platform::tray
