/*
 * Implements the fixture's out-of-line helpers: the launcher's debug output read from the errors_
 * pipe a line at a time under a 20-second deadline, and X11 helpers that read a window's UTF-8
 * title, find the focused window by title, fake clicks and keys through XTest, and list shown
 * top-level windows. PressEnterIn builds on FocusedWindowTitled, which uses WindowTitle, running
 * the GLib loop until the titled window holds the keyboard before pressing Enter.
 */
#include "tests/launcher/launcher_x11_fixture.h"

#include <poll.h>

#include <chrono>

namespace launchertest {

// Text after the last newline stays in unread_ between calls, so one block holding several lines
// serves later calls without another read.
std::optional<std::string> LauncherProgramX11::NextLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const size_t end = unread_.find('\n');
        if (end != std::string::npos) {
            std::string line = unread_.substr(0, end);
            unread_.erase(0, end + 1);
            return line;
        }
        // Past the deadline this is negative; clamped to 0 below so poll returns at once.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd ready{errors_.read.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (polled < 0 && errno == EINTR) continue;
        // 0 is the timeout and a negative value a failure: both end with no line.
        if (polled <= 0) return std::nullopt;
        char block[65536];
        const ssize_t got = ::read(errors_.read.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        // 0 is end of file, when the launcher's stderr closes; text left without a newline is
        // never returned.
        if (got <= 0) return std::nullopt;
        unread_.append(block, static_cast<size_t>(got));
    }
}

std::string WindowTitle(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
        return std::string();
    }
    std::string title(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return title;
}

Window FocusedWindowTitled(Display* display, const std::string& title) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus may be a child of the titled window, so the walk climbs parents and stops at 0,
    // PointerRoot or the root.
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        if (WindowTitle(display, focus) == title) return focus;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) break;
        // Only the parent is needed, so the child list is freed at once.
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return 0;
}



void Click(Display* display, int x, int y) {
    // The pointer is moved first so the button events land at (x, y).
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    // Flushed so the events reach the server before the caller waits on their effect.
    XFlush(display);
}

std::vector<Window> ViewableTopLevels(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> viewable;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return viewable;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.c_class == InputOutput) {
            viewable.push_back(children[i]);
        }
    }
    if (children != nullptr) XFree(children);
    return viewable;
}

void PressEscapeIn(Display* display, Window window) {
    // With no window manager nothing moves the focus, so it is set here for the key events to
    // reach window.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    XFlush(display);
}

bool PressEnterIn(Display* display, const std::string& title) {
    if (!RunGlibUntil([&] { return FocusedWindowTitled(display, title) != 0; })) return false;
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
    XFlush(display);
    return true;
}

}  // namespace launchertest
