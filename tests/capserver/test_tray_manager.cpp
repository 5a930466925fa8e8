/*
 * Runs a system tray manager on its own X connection and its own thread. The constructor makes the
 * panel, sets its properties, takes the tray selection, announces it on the root window and only
 * then starts Run. Run docks the windows that ask to dock and drops those that are destroyed or
 * reparented elsewhere. The icon list sits under mutex_, and changed_ is notified on each change
 * so WaitForIcons wakes. Kill stops the thread through stop_ and the eventfd before it closes the
 * connection.
 */
#include "tests/capserver/test_tray_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "tests/capserver/screen_watch.h"

namespace capserver_test {
namespace {

// kRequestDock is the opcode in data.l[1] of a _NET_SYSTEM_TRAY_OPCODE message that asks to dock
// the window named in data.l[2]. kEmbeddedNotify is the XEmbed message that Dock sends, and
// kXEmbedMapped is the flag bit in _XEMBED_INFO that asks for mapping.
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr unsigned long kXEmbedMapped = 1;

}  // namespace

TestTrayManager::TestTrayManager(const std::string& display, Options options)
    : display_(XOpenDisplay(display.c_str())), options_(options) {
    if (display_ == nullptr) throw std::runtime_error("cannot open " + display);
    // Errors on this connection, such as an icon destroyed while it is being docked, are ignored
    // instead of ending the process.
    IgnoreXErrorsOf(display_);
    Display* x = display_;
    const int screen = DefaultScreen(x);
    const ::Window root = RootWindow(x, screen);
    const Atom selection = XInternAtom(x, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    opcode_ = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembed_ = XInternAtom(x, "_XEMBED", False);
    xembedInfo_ = XInternAtom(x, "_XEMBED_INFO", False);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kPanelColour;
    // SubstructureNotify on the panel reports DestroyNotify and ReparentNotify for the docked
    // icons, which Run uses to drop them.
    attributes.event_mask = SubstructureNotifyMask;
    // The height is one icon plus a gap above and below: 24 + 2*4 = 32 with the default options.
    panel_ = XCreateWindow(x, root, kPanelLeft, kPanelTop, kPanelWidth, options_.iconSize + 2 * kGap, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(x, panel_);
    const long horizontal = 0;
    XChangeProperty(x, panel_, XInternAtom(x, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
    if (options_.offerArgbVisual) {
        XVisualInfo wanted{};
        wanted.screen = screen;
        wanted.depth = 32;
        wanted.c_class = TrueColor;
        int count = 0;
        XVisualInfo* found = XGetVisualInfo(x, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
        if (found == nullptr || count == 0) throw std::runtime_error("the display has no 32-bit visual");
        const unsigned long visual = found[0].visualid;
        XFree(found);
        XChangeProperty(x, panel_, XInternAtom(x, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&visual), 1);
    }
    XSetSelectionOwner(x, selection, panel_, CurrentTime);
    // Ownership is read back because XSetSelectionOwner itself reports no failure.
    if (XGetSelectionOwner(x, selection) != panel_) throw std::runtime_error("another tray manager runs");
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = XInternAtom(x, "MANAGER", False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(panel_);
    // Sent to the root with StructureNotifyMask, so clients waiting for a tray learn the selection
    // (l[1]) and its owner (l[2]).
    XSendEvent(x, root, False, StructureNotifyMask, &announce);
    XSync(x, False);
    wake_ = eventfd(0, EFD_CLOEXEC);
    // Started last: from here on, only the thread reads events from display_, until Kill joins it.
    thread_ = std::thread([this] { Run(); });
}

void TestTrayManager::Kill() {
    // A second call, such as the destructor running after Kill, does nothing.
    if (display_ == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    const std::uint64_t one = 1;
    // Wakes Run's poll; Run sees stop_ after it drains the pending events.
    [[maybe_unused]] auto written = write(wake_, &one, sizeof one);
    thread_.join();
    close(wake_);
    // Joined first so the thread never uses a closed connection. Closing the connection destroys
    // the panel, and the save-set puts the docked icons back on the root instead of destroying
    // them.
    XCloseDisplay(display_);
    display_ = nullptr;
    std::lock_guard lock(mutex_);
    icons_.clear();
}

std::vector<unsigned long> TestTrayManager::Icons() {
    std::lock_guard lock(mutex_);
    return icons_;
}

bool TestTrayManager::WaitForIcons(size_t count, int guardMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(guardMs), [&] { return icons_.size() >= count; });
}

// Icons sit side by side with a gap between them. With size 24, slot 0 is 24x24 at (104, 4), and
// slot 1 starts at x 132.
platform::ui::Rect TestTrayManager::Slot(size_t index) const {
    const int size = options_.iconSize;
    return platform::ui::Rect::FromSize(kPanelLeft + kGap + static_cast<int>(index) * (size + kGap),
                                        kPanelTop + kGap, size, size);
}

platform::ui::Point TestTrayManager::SlotCentre(size_t index) const {
    const platform::ui::Rect slot = Slot(index);
    return platform::ui::Point{slot.left + slot.Width() / 2, slot.top + slot.Height() / 2};
}

void TestTrayManager::Run() {
    Display* x = display_;
    for (;;) {
        // Events that Xlib has already buffered are drained first, because poll only sees data
        // still waiting on the socket.
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == ClientMessage && event.xclient.window == panel_ &&
                event.xclient.message_type == opcode_ && event.xclient.data.l[1] == kRequestDock) {
                Dock(static_cast<unsigned long>(event.xclient.data.l[2]));
            } else if (event.type == DestroyNotify) {
                Undocked(event.xdestroywindow.window);
            } else if (event.type == ReparentNotify && event.xreparent.parent != panel_) {
                Undocked(event.xreparent.window);
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd fds[2] = {{ConnectionNumber(x), POLLIN, 0}, {wake_, POLLIN, 0}};
        poll(fds, 2, -1);
    }
}

void TestTrayManager::Dock(unsigned long icon) {
    Display* x = display_;
    size_t slot = 0;
    {
        std::lock_guard lock(mutex_);
        // The new icon takes the slot after the icons docked now, so slots follow arrival order.
        slot = icons_.size();
    }
    const platform::ui::Rect place = Slot(slot);
    XSelectInput(x, icon, StructureNotifyMask);
    // Being in the save-set lets the icon survive this connection closing.
    XAddToSaveSet(x, icon);
    XReparentWindow(x, icon, panel_, place.left - kPanelLeft, place.top - kPanelTop);
    XResizeWindow(x, icon, static_cast<unsigned>(place.Width()), static_cast<unsigned>(place.Height()));
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = xembed_;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = kEmbeddedNotify;
    // data.l[3] names the embedder window. With NoEventMask, the event goes to the client that
    // created the icon.
    notify.xclient.data.l[3] = static_cast<long>(panel_);
    XSendEvent(x, icon, False, NoEventMask, &notify);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool mapped = false;
    if (XGetWindowProperty(x, icon, xembedInfo_, 0, 2, False, xembedInfo_, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // The second long of _XEMBED_INFO holds the flags; a shorter property leaves the icon
        // unmapped.
        mapped = count == 2 && (reinterpret_cast<unsigned long*>(data)[1] & kXEmbedMapped) != 0;
        XFree(data);
    }
    if (mapped) XMapRaised(x, icon);
    // Synced before the icon is published, so an icon seen in Icons() is already placed.
    XSync(x, False);
    std::lock_guard lock(mutex_);
    icons_.push_back(icon);
    changed_.notify_all();
}

void TestTrayManager::Undocked(unsigned long icon) {
    std::lock_guard lock(mutex_);
    // A window that is not in the list leaves the list as it is, but waiters are still woken.
    icons_.erase(std::remove(icons_.begin(), icons_.end(), icon), icons_.end());
    changed_.notify_all();
}

}  // namespace capserver_test
