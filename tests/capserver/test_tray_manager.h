#pragma once
// TestTrayManager: a small system tray manager for tests, as a desktop's
// panel would run one. It owns the selection _NET_SYSTEM_TRAY_S0, announces
// itself with MANAGER on the root window, and embeds every window that asks
// to dock (SYSTEM_TRAY_REQUEST_DOCK) into its panel: a window of one colour
// at the screen's top, the icons side by side at one size, each sent
// XEmbed's EMBEDDED_NOTIFY, mapped as its _XEMBED_INFO asks and kept in the
// manager's save-set. With `offerArgbVisual` it names the screen's 32-bit
// visual with alpha in _NET_SYSTEM_TRAY_VISUAL. Ending it (Kill or the
// destructor) is a panel that goes away: its connection closes.
//
// Threads: a thread of its own answers the display; the calls may come from
// any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/geometry.h"

struct _XDisplay;

namespace capserver_test {

class TestTrayManager {
public:
    static constexpr int kPanelLeft = 100;
    static constexpr int kPanelTop = 0;
    static constexpr int kPanelWidth = 300;
    static constexpr std::uint32_t kPanelColour = 0x305080;  // 0xRRGGBB
    static constexpr int kGap = 4;

    struct Options {
        int iconSize = 24;
        bool offerArgbVisual = false;
    };

    // Throws std::runtime_error when the display does not open or another
    // manager holds the selection.
    TestTrayManager(const std::string& display, Options options);
    ~TestTrayManager() { Kill(); }
    TestTrayManager(const TestTrayManager&) = delete;
    TestTrayManager& operator=(const TestTrayManager&) = delete;

    // The icon windows docked now, in the order they came.
    std::vector<unsigned long> Icons();
    // Waits until `count` icons are docked; false when the guard passed first.
    bool WaitForIcons(size_t count, int guardMs = 20000);
    // Where the icon of slot `index` lies on the screen.
    platform::ui::Rect Slot(size_t index) const;
    platform::ui::Point SlotCentre(size_t index) const;

    // The manager ends.
    void Kill();

private:
    void Run();
    void Dock(unsigned long icon);
    void Undocked(unsigned long icon);

    _XDisplay* display_ = nullptr;
    Options options_;
    unsigned long panel_ = 0;
    unsigned long opcode_ = 0, xembed_ = 0, xembedInfo_ = 0;
    int wake_ = -1;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<unsigned long> icons_;
    bool stop_ = false;
};

}  // namespace capserver_test
