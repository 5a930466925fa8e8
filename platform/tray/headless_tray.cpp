/*
 * Keeps tray icons and shown menus in memory behind one mutex and logs each change, while the
 * testing functions forward to the one instance. Add, Modify and Delete find an icon by its window
 * and id pair. TrackPopupMenu records the menu and uses up any answer set before it. ClickIcon
 * records the position that CursorPos then reports and posts the icon's callback message. Reset
 * clears all state between tests.
 */
#include "platform/tray/headless_tray.h"

#include <algorithm>
#include <utility>

#include "platform/base/debug_output.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/messages.h"

namespace platform::tray {

// A function-local static is built on the first call, and that first build is thread-safe. The
// private constructor means only this accessor creates the instance.
HeadlessTray& HeadlessTray::Instance() {
    static HeadlessTray tray;
    return tray;
}

// The caller must hold mutex_. This is a linear search that returns end() when no icon matches.
std::vector<NotifyIconData>::iterator HeadlessTray::Find(ui::Window window, std::uint32_t id) {
    return std::find_if(icons_.begin(), icons_.end(),
                        [&](const NotifyIconData& icon) { return icon.window == window && icon.id == id; });
}

bool HeadlessTray::Add(const NotifyIconData& data) {
    std::lock_guard lock(mutex_);
    // A window and id pair may be added only once; a duplicate is refused without changing
    // anything.
    if (Find(data.window, data.id) != icons_.end()) return false;
    icons_.push_back(data);
    DebugOutput("tray: icon added " + DescribeIcon(data));
    return true;
}

bool HeadlessTray::Modify(const NotifyIconData& data) {
    std::lock_guard lock(mutex_);
    auto it = Find(data.window, data.id);
    if (it == icons_.end()) return false;
    // Only the tip and the icon change; the callback message set by Add stays.
    it->tip = data.tip;
    it->icon = data.icon;
    DebugOutput("tray: icon changed " + DescribeIcon(*it));
    return true;
}

bool HeadlessTray::Delete(ui::Window window, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto it = Find(window, id);
    if (it == icons_.end()) return false;
    // The log line is written before the erase, because it reads the icon through the iterator.
    DebugOutput("tray: icon removed " + DescribeIcon(*it));
    icons_.erase(it);
    return true;
}

bool HeadlessTray::TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) {
    std::uint32_t answer = 0;
    {
        std::lock_guard lock(mutex_);
        menus_.push_back({items, at, owner});
        // exchange both reads the answer and resets it to 0, so one AnswerNextMenu call answers
        // only one menu.
        answer = std::exchange(nextAnswer_, 0);
    }
    std::string text;
    for (const MenuItem& item : items) text += (text.empty() ? "" : ", ") + item.text;
    DebugOutput("tray: menu shown: " + text);
    const bool offered = std::any_of(items.begin(), items.end(), [&](const MenuItem& item) { return item.id == answer; });
    // The post happens after the lock is released. An answer of 0, or an id not among the items,
    // posts nothing, which matches a dismissed menu. The call returns true in either case.
    if (answer != 0 && offered) ui::PostMessage(owner, ui::WM_COMMAND, answer, 0);
    return true;
}

ui::Point HeadlessTray::CursorPos() {
    std::lock_guard lock(mutex_);
    return cursor_;
}

std::vector<NotifyIconData> HeadlessTray::Icons() {
    std::lock_guard lock(mutex_);
    return icons_;
}

bool HeadlessTray::ClickIcon(ui::Window window, std::uint32_t id, std::uint32_t mouseMessage, ui::Point at) {
    std::uint32_t callback = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = Find(window, id);
        if (it == icons_.end()) return false;
        callback = it->callbackMessage;
        // Stores the click position so that a handler calling GetCursorPos sees where the click
        // happened.
        cursor_ = at;
    }
    // Posted outside the lock, with the id in wParam and the mouse message in lParam. Returns
    // false when the post fails.
    return ui::PostMessage(window, callback, id, static_cast<ui::LParam>(mouseMessage));
}

std::vector<testing::ShownMenu> HeadlessTray::MenusShown() {
    std::lock_guard lock(mutex_);
    return menus_;
}

void HeadlessTray::AnswerNextMenu(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    nextAnswer_ = id;
}

void HeadlessTray::Reset() {
    std::lock_guard lock(mutex_);
    icons_.clear();
    menus_.clear();
    nextAnswer_ = 0;
    cursor_ = {};
}

namespace testing {

std::vector<NotifyIconData> Icons() { return HeadlessTray::Instance().Icons(); }

bool ClickIcon(ui::Window window, std::uint32_t id, std::uint32_t mouseMessage, ui::Point at) {
    return HeadlessTray::Instance().ClickIcon(window, id, mouseMessage, at);
}

std::vector<ShownMenu> MenusShown() { return HeadlessTray::Instance().MenusShown(); }

void AnswerNextMenu(std::uint32_t id) { HeadlessTray::Instance().AnswerNextMenu(id); }

void Reset() { HeadlessTray::Instance().Reset(); }

}  // namespace testing
}  // namespace platform::tray
