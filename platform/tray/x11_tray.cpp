/*
 * Runs the tray on a pump thread of its own: each public call queues its work as a task under the
 * mutex, wakes the pump through an eventfd and waits for the result. The pump runs queued tasks,
 * then dispatches every pending X event, checking in order for the menu, the tooltip, manager
 * announcements on the root, destroyed windows and icon windows. It shows a tip whose delay has
 * passed and sleeps in poll on the connection and the eventfd until the tip is due. When the pump
 * ends, on Stop or a lost connection, queued tasks are destroyed so waiting calls return defaults.
 */
#include "platform/tray/x11_tray.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/tray/x11_dock_icon.h"
#include "platform/tray/x11_popup_menu.h"
#include "platform/tray/x11_tooltip.h"
#include "platform/tray/x11_tray_display.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/messages.h"

#include <X11/Xlib.h>
// Xlib's None would clash with the ui's Window::None.
#undef None

namespace platform::tray {
namespace {

// Delay, in TickCount milliseconds, before a resting pointer shows the tip.
constexpr std::uint32_t kTipDelayMs = 500;
constexpr ::Time kDoubleClickMs = 500;

class X11Tray : public TrayBackend {
public:
    // tooltip_ is declared after display_, so it binds to the display display_ already holds.
    explicit X11Tray(std::unique_ptr<TrayDisplay> display)
        : display_(std::move(display)), tooltip_(*display_) {}
    // Stop joins the pump before members go, since the pump thread uses them.
    ~X11Tray() override { Stop(); }

    bool Start();

    bool Add(const NotifyIconData& data) override {
        // The lambda refers to the caller's arguments; Call blocks until the task has run or been
        // destroyed, so they outlive it.
        return Call([&] { return DoAdd(data); });
    }
    bool Modify(const NotifyIconData& data) override {
        return Call([&] { return DoModify(data); });
    }
    bool Delete(ui::Window window, std::uint32_t id) override {
        return Call([&] { return DoDelete(window, id); });
    }
    bool TrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) override {
        return Call([&] { return DoTrackPopupMenu(items, at, owner); });
    }
    ui::Point CursorPos() override {
        return Call([&] { return display_->PointerPosition(); });
    }
    void Stop() override;

private:
    // Runs `work` on the pump thread and returns its result; the result's
    // default when the pump has ended.
    template <typename Work>
    auto Call(Work work) -> decltype(work());
    void Wake();
    void Pump();
    void RunRequests();

    bool DoAdd(const NotifyIconData& data);
    bool DoModify(const NotifyIconData& data);
    bool DoDelete(ui::Window window, std::uint32_t id);
    bool DoTrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner);

    void Handle(const XEvent& event);
    void HandleMenu(const XEvent& event);
    void HandleIcon(DockIcon& icon, const XEvent& event);
    void Post(const DockIcon& icon, std::uint32_t mouseMessage);
    std::uint32_t ButtonMessage(const XButtonEvent& button);

    void FindManager();
    void WatchManager(XId manager);
    void NewManager(XId manager);
    void ManagerGone();
    void DropIcons();

    std::vector<std::unique_ptr<DockIcon>>::iterator FindIcon(ui::Window window, std::uint32_t id);
    DockIcon* IconOfWindow(XId window);
    void RemoveIcon(std::vector<std::unique_ptr<DockIcon>>::iterator icon);

    void HideTip();
    int TipWaitMs() const;
    void ShowTipWhenDue();

    std::unique_ptr<TrayDisplay> display_;
    // An eventfd counter: a write wakes poll, and Pump reads it back to zero each pass.
    int wakeFd_ = -1;
    std::thread pump_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;  // requests_ and ended_
    std::deque<std::function<void()>> requests_;
    // Set under mutex_ when the pump leaves its loop; Call then returns a default without queuing.
    bool ended_ = false;

    // The pump thread's own (and Start's, before the pump runs).
    XId selection_ = 0;
    XId managerAtom_ = 0;
    XId manager_ = 0;
    std::uint32_t taskbarCreated_ = 0;
    std::vector<std::unique_ptr<DockIcon>> icons_;
    // Kept even when an add fails, and pruned only when a new manager appears and a post to the
    // window fails.
    std::vector<ui::Window> askers_;  // windows that asked for an icon
    std::unique_ptr<X11PopupMenu> menu_;
    X11Tooltip tooltip_;
    XId hovered_ = 0;  // the icon window under the pointer
    std::optional<std::uint32_t> tipDue_;
    // The last press on an icon, for pairing double clicks; cleared after a double click and when
    // a menu opens.
    struct Press {
        XId window = 0;
        unsigned button = 0;
        ::Time time = 0;
    } lastPress_;
};

// Result{} is false for the bool calls and {} for CursorPos. Must not be called on the pump
// thread, which would then wait on itself.
template <typename Work>
auto X11Tray::Call(Work work) -> decltype(work()) {
    using Result = decltype(work());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    {
        std::lock_guard lock(mutex_);
        // Checked under the mutex Pump takes to set ended_, so a task is either queued before the
        // pump drains the queue or never queued.
        if (ended_) return Result{};
        // The queue holds the only reference, so that a pump that ends
        // without running the call destroys the task and its future fails.
        requests_.push_back([task = std::move(task)] { (*task)(); });
    }
    Wake();
    try {
        // Blocks until the pump has run the task, or destroyed it unrun, which makes get throw
        // future_error.
        return result.get();
    } catch (const std::future_error&) {
        return Result{};  // the pump ended before it ran the call
    }
}

// Runs on the caller's thread before the pump exists. For screen 0 the selection is
// _NET_SYSTEM_TRAY_S0. On false no thread runs, so Stop has nothing to join.
bool X11Tray::Start() {
    Display* x = display_->Get();
    selection_ = display_->InternAtom(("_NET_SYSTEM_TRAY_S" + std::to_string(display_->ScreenNumber())).c_str());
    managerAtom_ = display_->InternAtom("MANAGER");
    taskbarCreated_ = ui::RegisterWindowMessage(kTaskbarCreated);
    // A new manager announces itself to the root window's structure
    // listeners.
    XSelectInput(x, display_->Root(), StructureNotifyMask);
    FindManager();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    pump_ = std::thread([this] { Pump(); });
    return true;
}

void X11Tray::Stop() {
    // exchange makes a second Stop, such as the destructor's after an explicit one, return at
    // once.
    if (stop_.exchange(true)) return;
    Wake();
    if (pump_.joinable()) pump_.join();
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
}

void X11Tray::Wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

// Takes one task at a time under the lock and runs it unlocked, so callers can queue meanwhile;
// tasks queued during a run are run in the same call.
void X11Tray::RunRequests() {
    for (;;) {
        std::function<void()> request;
        {
            std::lock_guard lock(mutex_);
            if (requests_.empty()) return;
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        request();
    }
}

void X11Tray::Pump() {
    Display* x = display_->Get();
    const int xfd = display_->Descriptor();
    while (!stop_ && !display_->Lost()) {
        RunRequests();
        // Lost is checked per event, since a handler's request can break the connection.
        while (!display_->Lost() && XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            Handle(event);
        }
        if (display_->Lost()) break;
        // Before the flush, so a tip window made here goes out in this pass.
        ShowTipWhenDue();
        XFlush(x);
        // Events already read into Xlib's queue (by a call's round trip) do
        // not wake poll.
        const int timeout = XQLength(x) > 0 ? 0 : TipWaitMs();
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, timeout);
        std::uint64_t count = 0;
        [[maybe_unused]] auto drained = read(wakeFd_, &count, sizeof count);
    }
    // The windows go with the connection; calls from now on fail.
    std::deque<std::function<void()>> dropped;
    {
        // Order matters: ended_ first so nothing new is queued, then the windows while the
        // connection exists, then the dropped tasks, whose destruction wakes their callers, and
        // last the connection.
        std::lock_guard lock(mutex_);
        ended_ = true;
        dropped.swap(requests_);
    }
    menu_.reset();
    tooltip_.Hide();
    icons_.clear();
    dropped.clear();
    display_.reset();
}

// --- calls -------------------------------------------------------------------

bool X11Tray::DoAdd(const NotifyIconData& data) {
    // Remembered before any check, so a window whose add failed for want of a manager still gets
    // kTaskbarCreated when one appears.
    if (std::find(askers_.begin(), askers_.end(), data.window) == askers_.end()) askers_.push_back(data.window);
    if (FindIcon(data.window, data.id) != icons_.end()) return false;
    if (manager_ == 0) FindManager();
    if (manager_ == 0) {
        DebugOutput("tray: icon not added, no system tray on the display: " + DescribeIcon(data));
        return false;
    }
    auto icon = std::make_unique<DockIcon>(*display_, data);
    icon->RequestDock(manager_);
    icons_.push_back(std::move(icon));
    DebugOutput("tray: icon added " + DescribeIcon(data));
    return true;
}

bool X11Tray::DoModify(const NotifyIconData& data) {
    auto it = FindIcon(data.window, data.id);
    if (it == icons_.end()) return false;
    // A shown tip would keep the old text, so it goes and the delay stops until the pointer enters
    // or moves again.
    if ((*it)->Window() == hovered_) HideTip();
    (*it)->Update(data);
    DebugOutput("tray: icon changed " + DescribeIcon(data));
    return true;
}

bool X11Tray::DoDelete(ui::Window window, std::uint32_t id) {
    auto it = FindIcon(window, id);
    if (it == icons_.end()) return false;
    DebugOutput("tray: icon removed " + DescribeIcon((*it)->Data()));
    RemoveIcon(it);
    return true;
}

bool X11Tray::DoTrackPopupMenu(const std::vector<MenuItem>& items, ui::Point at, ui::Window owner) {
    HideTip();
    // The click that opened a menu does not pair with the next one into a
    // double click.
    lastPress_ = Press{};
    // The old menu is destroyed first, so its grabs are released before the new menu takes its
    // own.
    menu_.reset();
    menu_ = std::make_unique<X11PopupMenu>(*display_, items, at, owner);
    std::string text;
    for (const MenuItem& item : items) text += (text.empty() ? "" : ", ") + item.text;
    DebugOutput("tray: menu shown: " + text);
    return true;
}

// --- events ------------------------------------------------------------------

void X11Tray::Handle(const XEvent& event) {
    const XId window = event.xany.window;
    // The open menu's window comes first; while it holds the grabs, pointer and key events arrive
    // with its window.
    if (menu_ && window == menu_->Window()) {
        HandleMenu(event);
        return;
    }
    if (tooltip_.Visible() && window == tooltip_.Window()) {
        if (event.type == Expose && event.xexpose.count == 0) tooltip_.Draw();
        return;
    }
    if (event.type == ClientMessage && window == display_->Root()) {
        // In a MANAGER message data.l[1] is the selection atom and data.l[2] the new owner;
        // announcements for other selections are ignored.
        if (event.xclient.message_type == managerAtom_ && static_cast<XId>(event.xclient.data.l[1]) == selection_) {
            NewManager(static_cast<XId>(event.xclient.data.l[2]));
        }
        return;
    }
    if (event.type == DestroyNotify) {
        const XId destroyed = event.xdestroywindow.window;
        if (destroyed != 0 && destroyed == manager_) {
            ManagerGone();
            return;
        }
        // An icon destroyed with the manager's windows.
        for (auto it = icons_.begin(); it != icons_.end(); ++it) {
            if ((*it)->Window() == destroyed) {
                (*it)->Gone();
                RemoveIcon(it);
                break;
            }
        }
        return;
    }
    if (DockIcon* icon = IconOfWindow(window)) HandleIcon(*icon, event);
}

void X11Tray::HandleMenu(const XEvent& event) {
    const X11PopupMenu::Outcome outcome = menu_->Handle(event);
    // Chosen or Dismissed closes the menu: a chosen id goes to the owner as WM_COMMAND's wParam,
    // and the reset releases the grabs and destroys the window.
    if (outcome == X11PopupMenu::Outcome::Open) return;
    if (outcome == X11PopupMenu::Outcome::Chosen) {
        ui::PostMessage(menu_->Owner(), ui::WM_COMMAND, menu_->Chosen(), 0);
        DebugOutput("tray: menu item " + std::to_string(menu_->Chosen()) + " chosen");
    } else {
        DebugOutput("tray: menu dismissed");
    }
    menu_.reset();
}

void X11Tray::HandleIcon(DockIcon& icon, const XEvent& event) {
    switch (event.type) {
    case Expose:
        // count 0 marks the last Expose of a series, so the icon draws once per series.
        if (event.xexpose.count == 0) icon.Draw();
        break;
    case ConfigureNotify:
        icon.Resized(ui::Size{event.xconfigure.width, event.xconfigure.height});
        break;
    case ReparentNotify:
        // A manager that ended gives its icons back to the root window (its
        // save-set), mapped; they stay hidden until they are dropped.
        if (event.xreparent.parent == display_->Root()) XUnmapWindow(display_->Get(), icon.Window());
        break;
    case ButtonPress:
        HideTip();
        if (const std::uint32_t message = ButtonMessage(event.xbutton)) Post(icon, message);
        break;
    case ButtonRelease:
        if (const std::uint32_t message = ButtonMessage(event.xbutton)) Post(icon, message);
        break;
    case EnterNotify:
        hovered_ = icon.Window();
        tipDue_ = TickCount() + kTipDelayMs;
        break;
    case MotionNotify:
        // Motion restarts the delay only while no tip shows, so the tip appears half a second
        // after the pointer comes to rest.
        Post(icon, ui::WM_MOUSEMOVE);
        hovered_ = icon.Window();
        if (!tooltip_.Visible()) tipDue_ = TickCount() + kTipDelayMs;
        break;
    case LeaveNotify:
        HideTip();
        hovered_ = 0;
        break;
    default:
        break;
    }
}

// Button 1 pressed on one icon at server time 1000 and again at 1300: 300 ≤ 500 gives
// WM_LBUTTONDBLCLK and clears lastPress_, so a press at 1450 is a plain WM_LBUTTONDOWN. Buttons
// other than 1 and 3 give 0 and post nothing.
std::uint32_t X11Tray::ButtonMessage(const XButtonEvent& button) {
    std::uint32_t down = 0, up = 0, doubleClick = 0;
    if (button.button == Button1) {
        down = ui::WM_LBUTTONDOWN, up = ui::WM_LBUTTONUP, doubleClick = ui::WM_LBUTTONDBLCLK;
    } else if (button.button == Button3) {
        down = ui::WM_RBUTTONDOWN, up = ui::WM_RBUTTONUP, doubleClick = ui::WM_RBUTTONDBLCLK;
    } else {
        return 0;
    }
    if (button.type == ButtonRelease) return up;
    // A second press of the same button on the same icon soon after the
    // first is a double click; a third starts again.
    const bool second = lastPress_.window == button.window && lastPress_.button == button.button &&
                        button.time - lastPress_.time <= kDoubleClickMs;
    lastPress_ = second ? Press{} : Press{button.window, button.button, button.time};
    return second ? doubleClick : down;
}

// Posts to the window that added the icon: wParam is the icon's id, lParam the mouse message.
void X11Tray::Post(const DockIcon& icon, std::uint32_t mouseMessage) {
    const NotifyIconData& data = icon.Data();
    ui::PostMessage(data.window, data.callbackMessage, data.id, static_cast<ui::LParam>(mouseMessage));
}

// --- the manager -------------------------------------------------------------

void X11Tray::FindManager() {
    // The server grab keeps other clients out between reading the owner and selecting
    // StructureNotify on it, so the owner is still alive when its destruction is watched.
    Display* x = display_->Get();
    // Grabbed, so that the owner cannot go between the look and the watch.
    XGrabServer(x);
    const XId owner = XGetSelectionOwner(x, selection_);
    if (owner != 0) XSelectInput(x, owner, StructureNotifyMask);
    XUngrabServer(x);
    XFlush(x);
    manager_ = owner;
    if (owner != 0) display_->UseManagerVisual(owner);
}

// The icons still shown are dropped, and each window in askers_ is posted taskbarCreated; a window
// whose post fails is removed from askers_.
void X11Tray::NewManager(XId manager) {
    DebugOutput("tray: a new system tray appeared");
    DropIcons();
    XSelectInput(display_->Get(), manager, StructureNotifyMask);
    manager_ = manager;
    display_->UseManagerVisual(manager);
    // Windows that are gone are forgotten.
    std::erase_if(askers_, [this](ui::Window window) { return !ui::PostMessage(window, taskbarCreated_); });
}

void X11Tray::ManagerGone() {
    DebugOutput("tray: the system tray went away");
    manager_ = 0;
    DropIcons();
}

void X11Tray::DropIcons() {
    HideTip();
    for (const auto& icon : icons_) DebugOutput("tray: icon dropped " + DescribeIcon(icon->Data()));
    icons_.clear();
}

// --- icons and the tip ---------------------------------------------------------

std::vector<std::unique_ptr<DockIcon>>::iterator X11Tray::FindIcon(ui::Window window, std::uint32_t id) {
    return std::find_if(icons_.begin(), icons_.end(), [&](const std::unique_ptr<DockIcon>& icon) {
        return icon->Data().window == window && icon->Data().id == id;
    });
}

DockIcon* X11Tray::IconOfWindow(XId window) {
    for (const auto& icon : icons_) {
        if (icon->Window() == window && window != 0) return icon.get();
    }
    return nullptr;
}

void X11Tray::RemoveIcon(std::vector<std::unique_ptr<DockIcon>>::iterator icon) {
    if ((*icon)->Window() == hovered_) {
        HideTip();
        hovered_ = 0;
    }
    icons_.erase(icon);
}

void X11Tray::HideTip() {
    tipDue_.reset();
    tooltip_.Hide();
}

// With the tip due at tick 10500 and now 10200 this returns 300; once past due it returns 0. The
// signed cast keeps the wait right across the 32-bit tick's wrap.
int X11Tray::TipWaitMs() const {
    if (!tipDue_) return -1;
    const auto left = static_cast<std::int32_t>(*tipDue_ - TickCount());
    return std::max(left, 0);
}

void X11Tray::ShowTipWhenDue() {
    // The signed difference is negative while the due tick lies ahead, even across the tick's
    // wrap.
    if (!tipDue_ || static_cast<std::int32_t>(TickCount() - *tipDue_) < 0) return;
    tipDue_.reset();
    const DockIcon* icon = IconOfWindow(hovered_);
    // The due time is cleared first, so a tip skipped for an open menu or a vanished icon waits
    // for the next entry or motion.
    if (icon == nullptr || menu_) return;
    tooltip_.Show(icon->Data().tip, display_->PointerPosition());
}

}  // namespace

// Null when the display cannot be opened, is not 24-bit BGRX, or the wake eventfd cannot be made.
std::unique_ptr<TrayBackend> MakeX11Tray() {
    std::unique_ptr<TrayDisplay> display = TrayDisplay::Open();
    if (!display) return nullptr;
    auto tray = std::make_unique<X11Tray>(std::move(display));
    if (!tray->Start()) return nullptr;
    return tray;
}

}  // namespace platform::tray
