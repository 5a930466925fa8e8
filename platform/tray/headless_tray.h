#pragma once
// HeadlessTray: the tray without a desktop. Icons are kept in the process
// and every change is logged to the debug output ("tray: ..."), so that a
// program run without a display (or a test) shows what its tray would
// show. Clicks and menu answers come from tray_icon.h's testing functions.

#include <mutex>
#include <vector>

#include "platform/tray/tray_backend.h"

namespace platform::tray {

class HeadlessTray : public TrayBackend {
public:
    // The process's one headless tray (the testing functions' too).
    static HeadlessTray& Instance();

    bool Add(const NotifyIconData& data) override;
    bool Modify(const NotifyIconData& data) override;
    bool Delete(ui::Window window, std::uint32_t id) override;
    bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) override;
    ui::Point CursorPos() override;

    std::vector<NotifyIconData> Icons();
    bool ClickIcon(ui::Window window, std::uint32_t id, std::uint32_t mouseMessage, ui::Point at);
    std::vector<testing::ShownMenu> MenusShown();
    void AnswerNextMenu(std::uint32_t id);
    void Reset();

private:
    HeadlessTray() = default;
    std::vector<NotifyIconData>::iterator Find(ui::Window window, std::uint32_t id);

    std::mutex mutex_;
    std::vector<NotifyIconData> icons_;
    std::vector<testing::ShownMenu> menus_;
    std::uint32_t nextAnswer_ = 0;
    ui::Point cursor_;
};

}  // namespace platform::tray
