/*
 * Watches and drives a real X display for tests. The constructor opens a connection, adds it to a
 * process-wide error filter, creates a Damage object on the root window and selects substructure
 * notifications. WaitUntil can then sleep on the connection's socket until any event arrives and
 * recheck a caller's condition. The remaining methods read pixels, window geometry, window names
 * and viewable override-redirect windows of one _NET_WM_WINDOW_TYPE, and inject pointer, button
 * and key input through XTest. Each injection ends with XSync, so the server has processed it
 * before the call returns.
 */
#include "tests/capserver/screen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>

namespace capserver_test {
namespace {

// These are displays whose X errors are swallowed. The mutex guards the set because the handler
// reads it from whichever thread Xlib reports an error on.
std::mutex g_ignoredMutex;
std::set<Display*> g_ignored;
XErrorHandler g_previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(g_ignoredMutex);
        if (g_ignored.count(display) != 0) return 0;
    }
    // Errors of other displays go to the handler that was in place before, or are dropped if there
    // was none.
    return g_previousHandler != nullptr ? g_previousHandler(display, event) : 0;
}

}  // namespace

void IgnoreXErrorsOf(Display* display) {
    std::lock_guard lock(g_ignoredMutex);
    const bool first = g_ignored.empty();
    g_ignored.insert(display);
    // Installed once: a handler installed after this one calls it in turn.
    if (first) g_previousHandler = XSetErrorHandler(OnXError);
}

ScreenWatch::ScreenWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) throw std::runtime_error("cannot open " + display);
    IgnoreXErrorsOf(display_);
    root_ = DefaultRootWindow(display_);
    int damageError = 0, base = 0, error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &damageError) ||
        !XTestQueryExtension(display_, &base, &error, &major, &minor)) {
        // The connection is closed here because a constructor that throws never reaches the
        // destructor.
        XCloseDisplay(display_);
        throw std::runtime_error("the display lacks XDamage or XTest");
    }
    // With XDamageReportNonEmpty the server sends one event when damage turns non-empty, and sends
    // again only after the damage is subtracted.
    damage_ = XDamageCreate(display_, root_, XDamageReportNonEmpty);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // XSync makes sure the Damage object and the input selection are in effect at the server
    // before the constructor returns.
    XSync(display_, False);
}

ScreenWatch::~ScreenWatch() { XCloseDisplay(display_); }

void ScreenWatch::TakeEvents(bool& changed) {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Subtracting with no repair region clears all damage, so the next drawing raises a new
        // event. Any event at all counts as a change.
        if (event.type == damageEvent_ + XDamageNotify) XDamageSubtract(display_, damage_, 0, 0);
        changed = true;
    }
}

bool ScreenWatch::WaitUntil(const std::function<bool()>& done, int guardMs) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        if (done()) return true;
        bool changed = false;
        TakeEvents(changed);
        // After events arrive the condition is checked again at once, without polling.
        if (changed) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(guard - std::chrono::steady_clock::now());
        // duration_cast truncates, so less than a millisecond left counts as timed out and gets
        // one final check.
        if (left.count() <= 0) return done();
        pollfd ready{ConnectionNumber(display_), POLLIN, 0};
        // The poll result is ignored: the loop checks the condition and drains events again
        // anyway.
        poll(&ready, 1, static_cast<int>(left.count()));
    }
}

Pixels ScreenWatch::ReadScreen(const platform::ui::Rect& area) { return testsupport::ReadXPixels(display_, root_, area); }

Pixels ScreenWatch::ReadWindow(XWindowId window) { return testsupport::ReadXWindow(display_, window); }

platform::ui::Rect ScreenWatch::WindowRect(XWindowId window) {
    XWindowAttributes attributes;
    // If the attributes cannot be read, an empty rectangle is returned.
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    // The window's origin is translated to root coordinates, since the attribute position is
    // relative to its parent.
    XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
    return platform::ui::Rect::FromSize(x, y, attributes.width, attributes.height);
}

std::optional<std::string> ScreenWatch::WindowName(XWindowId window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 1024 32-bit units of _NET_WM_NAME as UTF8_STRING. count is the number of 8-bit
    // items, so it is the length in bytes.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::string name(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return name;
}

std::vector<XWindowId> ScreenWatch::MappedWindowsOfType(const char* type) {
    const Atom wanted = XInternAtom(display_, type, False);
    const Atom typeProperty = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<XWindowId> found;
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Only direct children of the root that are viewable and override-redirect are considered.
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable ||
            !attributes.override_redirect) {
            continue;
        }
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], typeProperty, 0, 1, False, XA_ATOM, &actual, &format, &items,
                               &after, &data) == Success &&
            data != nullptr) {
            // Xlib returns format-32 property items as longs, hence the unsigned long read. The
            // window is kept only when it carries exactly one type and that type matches.
            if (items == 1 && *reinterpret_cast<unsigned long*>(data) == wanted) found.push_back(children[i]);
            XFree(data);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

void ScreenWatch::MovePointer(platform::ui::Point to) {
    // Screen -1 places the coordinates on the screen the pointer is currently on.
    XTestFakeMotionEvent(display_, -1, to.x, to.y, CurrentTime);
    XSync(display_, False);
}

void ScreenWatch::Click(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    // A press and its release are sent as one click.
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void ScreenWatch::PressKey(const char* keySymbol) {
    // The key symbol name is turned into the keycode of this display's keyboard map.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keySymbol));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

std::string ScreenWatch::SaveScreenshot(const std::string& folder, const std::string& name) {
    // The whole root window is read and handed to KeepPng, and whatever KeepPng returns is
    // returned.
    return testsupport::KeepPng(testsupport::ReadXWindow(display_, root_), folder, name);
}

}  // namespace capserver_test
