// The tray without a desktop tray: icons are kept in the process and every
// change is logged to the debug output, so that a program run without a
// desktop (or a test) shows what its tray would show.

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/debug_output.h"
#include "platform/tray/tray_icon.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/messages.h"

namespace platform::tray {
namespace {

constexpr size_t kMaxTipBytes = 127;

struct TrayState {
    std::mutex mutex;
    std::vector<NotifyIconData> icons;
    std::vector<testing::ShownMenu> menus;
    uint32_t nextAnswer = 0;
    ui::Point cursor;
};

TrayState& State() {
    static TrayState state;
    return state;
}

std::vector<NotifyIconData>::iterator Find(TrayState& state, ui::Window window, uint32_t id) {
    return std::find_if(state.icons.begin(), state.icons.end(),
                        [&](const NotifyIconData& icon) { return icon.window == window && icon.id == id; });
}

// The tip cut to what the tray keeps, never inside a UTF-8 sequence.
std::string KeptTip(const std::string& tip) {
    if (tip.size() <= kMaxTipBytes) return tip;
    size_t end = kMaxTipBytes;
    while (end > 0 && (static_cast<unsigned char>(tip[end]) & 0xC0) == 0x80) --end;
    return tip.substr(0, end);
}

std::string Describe(const NotifyIconData& data) {
    return "\"" + data.tip + "\" icon " + std::to_string(data.icon);
}

}  // namespace

bool AddTrayIcon(const NotifyIconData& data) {
    if (!ui::IsWindow(data.window)) return false;
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    if (Find(state, data.window, data.id) != state.icons.end()) return false;
    NotifyIconData kept = data;
    kept.tip = KeptTip(data.tip);
    state.icons.push_back(kept);
    DebugOutput("tray: icon added " + Describe(kept));
    return true;
}

bool ModifyTrayIcon(const NotifyIconData& data) {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = Find(state, data.window, data.id);
    if (it == state.icons.end()) return false;
    it->tip = KeptTip(data.tip);
    it->icon = data.icon;
    DebugOutput("tray: icon changed " + Describe(*it));
    return true;
}

bool DeleteTrayIcon(ui::Window window, uint32_t id) {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = Find(state, window, id);
    if (it == state.icons.end()) return false;
    DebugOutput("tray: icon removed " + Describe(*it));
    state.icons.erase(it);
    return true;
}

bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) {
    if (items.empty() || !ui::IsWindow(owner)) return false;
    uint32_t answer = 0;
    {
        TrayState& state = State();
        std::lock_guard lock(state.mutex);
        state.menus.push_back({items, at, owner});
        answer = std::exchange(state.nextAnswer, 0);
    }
    std::string text;
    for (const MenuItem& item : items) text += (text.empty() ? "" : ", ") + item.text;
    DebugOutput("tray: menu shown: " + text);
    const bool offered = std::any_of(items.begin(), items.end(), [&](const MenuItem& item) { return item.id == answer; });
    if (answer != 0 && offered) ui::PostMessage(owner, ui::WM_COMMAND, answer, 0);
    return true;
}

ui::Point GetCursorPos() {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    return state.cursor;
}

namespace testing {

std::vector<NotifyIconData> Icons() {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    return state.icons;
}

bool ClickIcon(ui::Window window, uint32_t id, uint32_t mouseMessage, ui::Point at) {
    uint32_t callback = 0;
    {
        TrayState& state = State();
        std::lock_guard lock(state.mutex);
        auto it = Find(state, window, id);
        if (it == state.icons.end()) return false;
        callback = it->callbackMessage;
        state.cursor = at;
    }
    return ui::PostMessage(window, callback, id, static_cast<ui::LParam>(mouseMessage));
}

std::vector<ShownMenu> MenusShown() {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    return state.menus;
}

void AnswerNextMenu(uint32_t id) {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    state.nextAnswer = id;
}

void Reset() {
    TrayState& state = State();
    std::lock_guard lock(state.mutex);
    state.icons.clear();
    state.menus.clear();
    state.nextAnswer = 0;
    state.cursor = {};
}

}  // namespace testing
}  // namespace platform::tray
