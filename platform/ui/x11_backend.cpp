/*
 * Drives an X11 display for the window manager. Each top-level window gets an X window; server
 * events become the manager's mouse, key, character, placement and close calls; and the manager's
 * layers are copied into an image that is put on the window. Calls from the manager change X
 * directly under displayMutex_, record windows that need a repaint in dirty_ under stateMutex_,
 * and write to a pipe to wake the pump thread. The pump reads X events, handles them, frees images
 * of removed windows, presents each dirty window and then marks pending Flush tickets done. Stop
 * joins the pump and then closes the display or abandons it.
 */
#include "platform/ui/x11_backend.h"

#include "platform/base/debug_output.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <fcntl.h>
// Xlib's None would clash with Window::None and Cursor::None.
#undef None

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::ui {
namespace {

constexpr long kNoX = 0L;  // Xlib's None

// Error code of the latest X error; PresentImage clears it, then syncs to learn whether its
// shared-memory attach failed.
std::atomic<int> g_lastXError{0};

// Returning normally lets Xlib carry on after protocol errors; they are only recorded and logged.
int OnXError(Display*, XErrorEvent* event) {
    g_lastXError = event->error_code;
    DebugOutput("ui: X error " + std::to_string(event->error_code) + " on request " +
                std::to_string(event->request_code));
    return 0;
}

// The virtual-key code passed to KeyInput, or 0 for keys without one. Both letter cases map to the
// upper-case code, so XK_b and XK_B both give 'B'.
std::uint32_t VirtualKeyFor(KeySym sym) {
    switch (sym) {
    case XK_Escape: return VK_ESCAPE;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_space: return VK_SPACE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Delete: return VK_DELETE;
    default: break;
    }
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint32_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint32_t>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint32_t>('0' + (sym - XK_0));
    return 0;
}

// The character a key typed, from its keysym with the modifiers applied:
// Latin-1 keysyms are their code points, keysyms 0x01000000 + U are U.
char32_t CharacterFor(KeySym sym) {
    // Keysyms below 0x20 and from 0x7F to 0x9F give 0, so no character is sent for them.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<char32_t>(sym & 0x00FFFFFF);
    return 0;
}

// An image the size of a top-level window, in shared memory when possible.
// Made, used and freed on the back end's thread, with the display locked.
class PresentImage {
public:
    // shm is the backend's flag, taken by reference: a failed shared-memory attempt clears it, so
    // later images go straight to XPutImage.
    PresentImage(Display* display, Visual* visual, int depth, int width, int height, bool& shm) : display_(display) {
        if (shm) {
            image_ = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &info_, width, height);
            if (image_ != nullptr) {
                // The segment is exactly bytes_per_line times height bytes and is readable only by
                // this user.
                info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height,
                                     IPC_CREAT | 0600);
                if (info_.shmid >= 0) {
                    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
                    info_.readOnly = False;
                    g_lastXError = 0;
                    // XShmAttach reports errors asynchronously, so XSync forces any error through
                    // OnXError before g_lastXError is read. The comma expression keeps the sync
                    // inside the condition.
                    const bool attached = XShmAttach(display, &info_) && (XSync(display, False), g_lastXError == 0);
                    // Marked for removal now; it goes once both sides detach.
                    shmctl(info_.shmid, IPC_RMID, nullptr);
                    if (attached) {
                        shared_ = true;
                        return;
                    }
                    // On failure the segment is detached, the image is freed without its data, and
                    // the plain image below is made instead.
                    shmdt(info_.shmaddr);
                }
                // data is cleared first so that XDestroyImage does not free the shared memory.
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
            }
            shm = false;
            DebugOutput("ui: MIT-SHM is not usable; presenting with XPutImage");
        }
        image_ = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
        if (image_ != nullptr) {
            // calloc gives a zeroed buffer that XDestroyImage frees with the image; a failed
            // calloc leaves Valid false.
            image_->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image_->bytes_per_line), height));
        }
    }
    ~PresentImage() {
        if (image_ == nullptr) return;
        if (shared_) {
            // The server detaches first, XSync waits for that, and only then are the image and the
            // segment released.
            XShmDetach(display_, &info_);
            XSync(display_, False);
            image_->data = nullptr;
            XDestroyImage(image_);
            shmdt(info_.shmaddr);
        } else {
            XDestroyImage(image_);  // frees the data too
        }
    }
    PresentImage(const PresentImage&) = delete;
    PresentImage& operator=(const PresentImage&) = delete;

    // Callers check this before Row, Width, Height or Put, which all assume an image.
    bool Valid() const { return image_ != nullptr && image_->data != nullptr; }
    int Width() const { return image_->width; }
    int Height() const { return image_->height; }
    std::uint8_t* Row(int y) {
        // Rows are bytes_per_line apart; Present writes four bytes per pixel from each row's
        // start.
        return reinterpret_cast<std::uint8_t*>(image_->data) + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
    }
    void Put(::Window target, GC gc) {
        if (shared_) {
            // No completion event is asked for; the pump's XSync after presenting waits until the
            // server has processed the request.
            XShmPutImage(display_, target, gc, image_, 0, 0, 0, 0, image_->width, image_->height, False);
        } else {
            XPutImage(display_, target, gc, image_, 0, 0, 0, 0, image_->width, image_->height);
        }
    }

private:
    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    bool shared_ = false;
};

class X11Backend : public DisplayBackend {
public:
    X11Backend(WindowManager& core, Display* display) : core_(core), display_(display) {}
    ~X11Backend() override { Stop(); }

    bool Start();

    Backend Kind() const override { return Backend::X11; }
    Size ScreenSize() override;
    void Created(Window window, const Rect& rect, const std::string& title, std::uint32_t style,
                 Window owner) override;
    void Destroyed(Window window) override;
    void Shown(Window window, bool visible, bool activate) override;
    void Placed(Window window, const Rect& rect) override;
    void Raised(Window window) override;
    void Embedded(Window window, std::uint64_t foreignParent, const Rect& rect) override;
    void Changed(Window topLevel) override;
    void CursorChanged(Window topLevel, Cursor cursor) override;
    void IconChanged(Window topLevel, const Bitmap& icon) override;
    void Flush() override;
    void Stop() override;

private:
    // The backend's copy of a top-level window: its X id, last known rectangle and style, whether
    // X reports it mapped, and whether focus is due once it maps.
    struct TopWindow {
        ::Window xid = 0;
        Rect rect;
        std::uint32_t style = 0;
        bool mapped = false;
        bool wantFocus = false;
    };

    ::Window XidOf(Window window);
    void Wake();
    void Pump();
    void Handle(const XEvent& event);
    void Present(Window window);
    static void OnDisplayLost(Display* display, void* self);

    WindowManager& core_;
    Display* display_;
    std::mutex displayMutex_;  // every Xlib call is made with it held
    bool closed_ = false;      // guarded by displayMutex_
    // The connection broke (the X server ended): no Xlib call is made on
    // the display any more but its closing.
    std::atomic<bool> lost_{false};
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool shm_ = false;
    // Interned once in Start and only read afterwards.
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8String_ = 0, netWmState_ = 0,
         netWmStateFullscreen_ = 0, motifHints_ = 0, netWmIcon_ = 0;
    ::Cursor arrow_ = 0, hand_ = 0;
    // The wake pipe: any thread writes a byte to wakeWrite_ so that the pump's poll returns.
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread pump_;
    // Set once by Stop; the pump checks it on every turn.
    std::atomic<bool> stop_{false};

    std::mutex stateMutex_;  // the maps, the dirty set and the flush counters
    std::condition_variable flushed_;
    // Keyed by the manager's window handle; byXid_ is the reverse map used to route X events. Both
    // change together under stateMutex_.
    std::unordered_map<std::uint32_t, TopWindow> windows_;
    std::unordered_map<::Window, Window> byXid_;
    // Windows to present on the pump's next turn; being a set, repeated requests present once.
    std::set<Window> dirty_;
    // Flush tickets: each Flush takes the next number and waits until flushDone_ reaches it; the
    // pump raises flushDone_ to the flushAsked_ it read before presenting.
    std::uint64_t flushAsked_ = 0;
    std::uint64_t flushDone_ = 0;

    // Only the pump thread touches these.
    std::unordered_map<std::uint32_t, std::unique_ptr<PresentImage>> images_;
};

bool X11Backend::Start() {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    // Present copies three bytes into four per pixel with no reordering, so only this layout is
    // accepted. Otherwise Start fails and the destructor closes the display.
    if (depth_ != 24 || visual_->red_mask != 0xFF0000 || visual_->green_mask != 0xFF00 ||
        visual_->blue_mask != 0xFF || ImageByteOrder(display_) != LSBFirst) {
        DebugOutput("ui: the display is not 24-bit TrueColor in BGRX order");
        return false;
    }
    XSetErrorHandler(OnXError);
    // The default I/O error handler exits; this one returns, so that the
    // exit handler below runs.
    XSetIOErrorHandler([](Display*) { return 0; });
    // OnDisplayLost runs with this backend as its argument when the connection breaks.
    XSetIOErrorExitHandler(display_, OnDisplayLost, this);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // shm_ starts true only if the server has the extension; PresentImage may still clear it
    // later.
    shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps);
    if (!shm_) DebugOutput("ui: no MIT-SHM on the display; presenting with XPutImage");
    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    netWmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
    netWmStateFullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    netWmIcon_ = XInternAtom(display_, "_NET_WM_ICON", False);
    arrow_ = XCreateFontCursor(display_, XC_left_ptr);
    hand_ = XCreateFontCursor(display_, XC_hand2);
    int fds[2];
    // Non-blocking, so Wake never stalls on a full pipe and the pump's drain loop stops once the
    // pipe is empty; close-on-exec keeps it out of child processes.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // The pump starts last, after every member it reads has been set.
    pump_ = std::thread([this] { Pump(); });
    return true;
}

void X11Backend::Stop() {
    // Only the first call goes on; the destructor's later call returns here.
    if (stop_.exchange(true)) return;
    Wake();
    if (pump_.joinable()) pump_.join();
    {
        std::lock_guard lock(stateMutex_);
        // Releases every waiting Flush, since no pump turn will reach its ticket.
        flushDone_ = flushAsked_;
    }
    flushed_.notify_all();
    std::lock_guard lock(displayMutex_);
    if (closed_) return;
    if (lost_) {
        // Xlib cannot free a broken display (its calls wait for a lock the
        // failed call still holds); the process is about to end, so the
        // display and the images stay where they are, still referenced.
        static auto* abandonedImages = new std::vector<std::unique_ptr<PresentImage>>();
        static auto* abandonedDisplays = new std::vector<Display*>();
        for (auto& [window, image] : images_) abandonedImages->push_back(std::move(image));
        abandonedDisplays->push_back(display_);
    } else {
        images_.clear();
        XCloseDisplay(display_);
    }
    // Later calls that check closed_ make no Xlib call.
    closed_ = true;
    // The pipe is closed only after the pump has been joined, and both ends are then marked -1.
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
}

// Xlib's default would exit the process on whichever thread met the broken
// connection, running every static destructor there. Instead the display
// is given up and the process is asked to quit as a session end would ask
// it: SIGTERM, which the suite's programs take as their quit.
void X11Backend::OnDisplayLost(Display*, void* self) {
    auto* backend = static_cast<X11Backend*>(self);
    // Only the first loss is handled; Wake lets the pump see lost_ and end, which also releases
    // Flush waiters.
    if (backend->lost_.exchange(true)) return;
    DebugOutput("ui: the connection to the X display is lost");
    backend->Wake();
    ::kill(::getpid(), SIGTERM);
}

void X11Backend::Wake() {
    const char byte = 1;
    // A failed write is ignored; a full pipe already makes the pump's poll return.
    if (wakeWrite_ >= 0) [[maybe_unused]] auto written = write(wakeWrite_, &byte, 1);
}

::Window X11Backend::XidOf(Window window) {
    std::lock_guard lock(stateMutex_);
    auto it = windows_.find(static_cast<std::uint32_t>(window));
    // 0 for a window the backend does not know; callers treat that as nothing to do.
    return it == windows_.end() ? 0 : it->second.xid;
}

Size X11Backend::ScreenSize() {
    std::lock_guard lock(displayMutex_);
    // An empty size once the display is closed or lost.
    if (closed_ || lost_) return Size{};
    // The root's geometry as it is now: Xlib's DisplayWidth and
    // DisplayHeight keep the size the screen had when the connection was
    // made, and a RandR change of the screen's size leaves them behind.
    ::Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, root_, &rootReturn, &x, &y, &width, &height, &border, &depth)) {
        // If the query fails, the size from connection time is used instead.
        return Size{DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
    }
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

void X11Backend::Created(Window window, const Rect& rect, const std::string& title, std::uint32_t style,
                         Window owner) {
    // XidOf takes stateMutex_, so it runs before displayMutex_ is locked; here the two locks are
    // taken one after the other, not nested.
    const ::Window ownerXid = owner == Window::None ? 0 : XidOf(owner);
    ::Window xid = 0;
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, screen_);
        attributes.bit_gravity = NorthWestGravity;
        attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | KeyReleaseMask;
        // X rejects zero sizes, so an empty rectangle becomes 1 by 1; the ConfigureNotify handling
        // turns that 1 back into 0.
        xid = XCreateWindow(display_, root_, rect.left, rect.top, std::max(rect.Width(), 1),
                            std::max(rect.Height(), 1), 0, depth_, InputOutput, visual_,
                            CWBackPixel | CWBitGravity | CWEventMask, &attributes);
        // Closing the window then arrives as a ClientMessage, which Handle turns into
        // CloseRequested.
        XSetWMProtocols(display_, xid, &wmDelete_, 1);
        XStoreName(display_, xid, title.c_str());
        // The title is stored twice: as the legacy name and as the UTF-8 _NET_WM_NAME.
        XChangeProperty(display_, xid, netWmName_, utf8String_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XSizeHints hints{};
        // USPosition and USSize ask the window manager to keep the program's own position and
        // size.
        hints.flags = USPosition | USSize;
        hints.x = rect.left;
        hints.y = rect.top;
        hints.width = std::max(rect.Width(), 1);
        hints.height = std::max(rect.Height(), 1);
        XSetWMNormalHints(display_, xid, &hints);
        if ((style & WS_POPUP) != 0) {
            // A pop-up has no frame: ask the window manager for no decorations.
            const long motif[5] = {2, 0, 0, 0, 0};
            XChangeProperty(display_, xid, motifHints_, motifHints_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(motif), 5);
        }
        // A window with an owner is marked transient for that owner's X window.
        if (ownerXid != 0) XSetTransientForHint(display_, xid, ownerXid);
        XFlush(display_);
    }
    {
        std::lock_guard lock(stateMutex_);
        // The maps are filled only after the X window exists; any earlier event for it finds no
        // byXid_ entry and is dropped by Handle.
        windows_[static_cast<std::uint32_t>(window)] = TopWindow{xid, rect, style, false, false};
        byXid_[xid] = window;
    }
    Wake();
}

void X11Backend::Destroyed(Window window) {
    ::Window xid = 0;
    {
        std::lock_guard lock(stateMutex_);
        auto it = windows_.find(static_cast<std::uint32_t>(window));
        if (it == windows_.end()) return;
        // The maps are cleared before the X window is destroyed, so its remaining events find no
        // entry and are dropped.
        xid = it->second.xid;
        byXid_.erase(xid);
        windows_.erase(it);
        dirty_.erase(window);
    }
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        XDestroyWindow(display_, xid);
        XFlush(display_);
    }
    Wake();  // lets the pump free the window's image
}

void X11Backend::Shown(Window window, bool visible, bool activate) {
    TopWindow top;
    {
        std::lock_guard lock(stateMutex_);
        auto it = windows_.find(static_cast<std::uint32_t>(window));
        if (it == windows_.end()) return;
        // Focus for a first show waits for MapNotify, because an unmapped window cannot take it; a
        // window already mapped gets focus below at once.
        if (visible && activate && !it->second.mapped) it->second.wantFocus = true;
        top = it->second;
        // Only showing marks the window dirty; hiding needs no repaint.
        if (visible) dirty_.insert(window);
    }
    // Called before displayMutex_ is taken, because ScreenSize locks it itself.
    const Size screen = ScreenSize();
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        if (visible) {
            // A frameless window covering the screen is a full-screen window
            // to the window manager as well.
            const bool fullScreen = (top.style & WS_POPUP) != 0 && top.rect.left <= 0 && top.rect.top <= 0 &&
                                    top.rect.right >= screen.width && top.rect.bottom >= screen.height;
            // The full-screen state is written only while the window is unmapped; EWMH has clients
            // change _NET_WM_STATE directly only before mapping.
            if (!top.mapped) {
                if (fullScreen) {
                    XChangeProperty(display_, top.xid, netWmState_, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&netWmStateFullscreen_), 1);
                } else {
                    XDeleteProperty(display_, top.xid, netWmState_);
                }
            }
            XMapRaised(display_, top.xid);
            if (activate && top.mapped) XSetInputFocus(display_, top.xid, RevertToParent, CurrentTime);
        } else {
            XUnmapWindow(display_, top.xid);
        }
        XFlush(display_);
    }
    Wake();
}

void X11Backend::Placed(Window window, const Rect& rect) {
    ::Window xid = 0;
    {
        std::lock_guard lock(stateMutex_);
        auto it = windows_.find(static_cast<std::uint32_t>(window));
        if (it == windows_.end()) return;
        // The new rectangle is stored at once, and the window is queued to be repainted at its new
        // size.
        it->second.rect = rect;
        xid = it->second.xid;
        dirty_.insert(window);
    }
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        XMoveResizeWindow(display_, xid, rect.left, rect.top, std::max(rect.Width(), 1), std::max(rect.Height(), 1));
        XFlush(display_);
    }
    Wake();
}

void X11Backend::Raised(Window window) {
    const ::Window xid = XidOf(window);
    if (xid == 0) return;
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        XRaiseWindow(display_, xid);
        XFlush(display_);
    }
    Wake();
}

void X11Backend::Embedded(Window window, std::uint64_t foreignParent, const Rect& rect) {
    const ::Window xid = XidOf(window);
    if (xid == 0) return;
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        // A foreign window that is gone already gives BadWindow, which the
        // error handler notes; the window then stays where it was.
        XReparentWindow(display_, xid, static_cast<::Window>(foreignParent), rect.left, rect.top);
        XFlush(display_);
    }
    Wake();
}

void X11Backend::Changed(Window topLevel) {
    {
        std::lock_guard lock(stateMutex_);
        // Unknown windows are ignored, so a stale handle never enters dirty_.
        if (windows_.count(static_cast<std::uint32_t>(topLevel)) == 0) return;
        dirty_.insert(topLevel);
    }
    Wake();
}

void X11Backend::CursorChanged(Window topLevel, Cursor cursor) {
    const ::Window xid = XidOf(topLevel);
    if (xid == 0) return;
    {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        if (cursor == Cursor::None) {
            XUndefineCursor(display_, xid);
        } else {
            // Any cursor other than None or Hand shows the arrow.
            XDefineCursor(display_, xid, cursor == Cursor::Hand ? hand_ : arrow_);
        }
        XFlush(display_);
    }
    Wake();
}

void X11Backend::IconChanged(Window topLevel, const Bitmap& icon) {
    const ::Window xid = XidOf(topLevel);
    // An empty icon leaves the property as it was.
    if (xid == 0 || icon.Width() <= 0 || icon.Height() <= 0) return;
    // Width, height, then opaque ARGB pixels row by row, each in a long as
    // Xlib wants 32-bit property items.
    std::vector<long> data{icon.Width(), icon.Height()};
    for (int y = 0; y < icon.Height(); ++y) {
        for (int x = 0; x < icon.Width(); ++x) {
            const Color c = icon.PixelAt(x, y);
            // Alpha is forced to 0xFF; a 2 by 2 icon gives 2 + 4 = 6 longs.
            data.push_back(static_cast<long>(0xFF000000u | (c.r << 16) | (c.g << 8) | c.b));
        }
    }
    std::lock_guard lock(displayMutex_);
    // The data is built before locking, so the display is held only for the property change.
    if (closed_ || lost_) return;
    XChangeProperty(display_, xid, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display_);
}

void X11Backend::Flush() {
    std::unique_lock lock(stateMutex_);
    // After Stop or a lost display no pump turn will answer, so return at once.
    if (stop_ || lost_) return;
    const std::uint64_t ticket = ++flushAsked_;
    lock.unlock();
    Wake();
    lock.lock();
    // Waits for a pump turn that read the ticket: with flushAsked_ at 4, this call gets 5 and
    // returns once the pump has set flushDone_ to 5 or more after presenting. Stop and a lost
    // display also end the wait.
    flushed_.wait(lock, [&] { return flushDone_ >= ticket || stop_ || lost_; });
}

void X11Backend::Pump() {
    // The X connection's socket, polled together with the wake pipe.
    const int xfd = ConnectionNumber(display_);
    while (!stop_ && !lost_) {
        int queued = 0;
        {
            std::lock_guard lock(displayMutex_);
            XFlush(display_);
            // XFlush sends pending requests; XQLength counts events already read into Xlib's
            // queue.
            queued = XQLength(display_);
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // Events already read into Xlib's queue do not wake poll.
        poll(fds, 2, queued > 0 ? 0 : -1);
        char drain[64];
        // Empties the wake pipe, so several Wakes collapse into one turn.
        while (read(wakeRead_, drain, sizeof drain) > 0) {
        }
        if (stop_) break;

        std::vector<XEvent> events;
        {
            std::lock_guard lock(displayMutex_);
            // Events are copied out under the lock and handled after it is released, because
            // Handle calls into the window manager and takes each lock itself as needed.
            while (!lost_ && XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                events.push_back(event);
            }
        }
        for (const XEvent& event : events) Handle(event);

        std::set<Window> dirty;
        std::uint64_t asked = 0;
        std::vector<std::unique_ptr<PresentImage>> stale;
        {
            std::lock_guard lock(stateMutex_);
            dirty.swap(dirty_);
            // Read before presenting: every Flush that took a ticket up to this point is answered
            // by this turn's presents.
            asked = flushAsked_;
            for (auto it = images_.begin(); it != images_.end();) {
                // An image whose window is no longer in windows_ is freed; Destroyed's Wake brings
                // the pump here.
                if (windows_.count(it->first) == 0) {
                    stale.push_back(std::move(it->second));
                    it = images_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (!stale.empty()) {
            // Images of windows that are gone are freed here, with the display.
            std::lock_guard lock(displayMutex_);
            stale.clear();
        }
        // Present runs with neither lock held and takes each lock as it needs it.
        for (Window window : dirty) Present(window);
        {
            std::lock_guard lock(displayMutex_);
            // XSync waits until the server has processed the puts before flushDone_ advances.
            if (!lost_) XSync(display_, False);
        }
        {
            std::lock_guard lock(stateMutex_);
            // max, because Stop may already have raised flushDone_.
            flushDone_ = std::max(flushDone_, asked);
        }
        flushed_.notify_all();
    }
    // A lost display ends the pump: flushes wait no more. Taking the lock
    // orders the notice after any waiter's look at lost_.
    { std::lock_guard lock(stateMutex_); }
    flushed_.notify_all();
}

void X11Backend::Handle(const XEvent& event) {
    Window window = Window::None;
    {
        std::lock_guard lock(stateMutex_);
        auto it = byXid_.find(event.xany.window);
        // Events for unknown windows, including ones already destroyed, are dropped.
        if (it == byXid_.end()) return;
        window = it->second;
    }
    switch (event.type) {
    case Expose:
        // Count 0 marks the last Expose of a series, so the window is queued once, and the whole
        // window is repainted rather than just the exposed area.
        if (event.xexpose.count == 0) {
            std::lock_guard lock(stateMutex_);
            dirty_.insert(window);
        }
        break;
    case MapNotify: {
        bool focus = false;
        {
            std::lock_guard lock(stateMutex_);
            auto it = windows_.find(static_cast<std::uint32_t>(window));
            if (it == windows_.end()) break;
            it->second.mapped = true;
            // wantFocus is cleared here, so focus is asked for once per requested show.
            focus = it->second.wantFocus;
            it->second.wantFocus = false;
            dirty_.insert(window);
        }
        if (focus) {
            std::lock_guard lock(displayMutex_);
            XSetInputFocus(display_, event.xmap.window, RevertToParent, CurrentTime);
        }
        break;
    }
    case UnmapNotify: {
        std::lock_guard lock(stateMutex_);
        auto it = windows_.find(static_cast<std::uint32_t>(window));
        if (it != windows_.end()) it->second.mapped = false;
        break;
    }
    case ConfigureNotify: {
        Rect rect;
        {
            std::lock_guard lock(stateMutex_);
            auto it = windows_.find(static_cast<std::uint32_t>(window));
            if (it == windows_.end()) break;
            TopWindow& top = it->second;
            // Coordinates are the root's only in events the window manager sends.
            const int left = event.xconfigure.send_event ? event.xconfigure.x : top.rect.left;
            const int topY = event.xconfigure.send_event ? event.xconfigure.y : top.rect.top;
            rect = Rect::FromSize(left, topY, event.xconfigure.width, event.xconfigure.height);
            // Undoes the 1-pixel minimum of Created and Placed: a rectangle stored with left and
            // right both 10 and reported 1 wide keeps right at 10.
            if (top.rect.Width() == 0 && rect.Width() == 1) rect.right = rect.left;
            if (top.rect.Height() == 0 && rect.Height() == 1) rect.bottom = rect.top;
            top.rect = rect;
        }
        core_.TopLevelPlaced(window, rect);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        // Only the left and right buttons are passed on; the last argument is true for the right
        // button.
        if (event.xbutton.button == Button1 || event.xbutton.button == Button3) {
            core_.MouseInput(window, Point{event.xbutton.x, event.xbutton.y},
                             event.type == ButtonPress ? WindowManager::MouseAction::Down
                                                       : WindowManager::MouseAction::Up,
                             event.xbutton.button == Button3);
        }
        break;
    case MotionNotify:
        core_.MouseInput(window, Point{event.xmotion.x, event.xmotion.y}, WindowManager::MouseAction::Move, false);
        break;
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = event.xkey;
        // The virtual key comes from the keysym at index 0, without Shift applied, so Shift+a
        // still gives 'A'.
        const std::uint32_t vk = VirtualKeyFor(XLookupKeysym(&key, 0));
        if (vk != 0) core_.KeyInput(window, vk, event.type == KeyPress);
        // Characters are sent only for presses made without Control.
        if (event.type == KeyPress && (key.state & ControlMask) == 0) {
            KeySym typed = 0;
            char text[8];
            {
                // It may ask the server for the keyboard's mapping.
                std::lock_guard lock(displayMutex_);
                XLookupString(&key, text, sizeof text, &typed, nullptr);
            }
            // typed holds the keysym with modifiers applied; when CharacterFor gives 0, no
            // character is sent.
            if (const char32_t character = CharacterFor(typed)) core_.CharInput(window, character);
        }
        break;
    }
    case ClientMessage:
        if (event.xclient.message_type == wmProtocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == wmDelete_) {
            core_.CloseRequested(window);
        }
        break;
    default:
        break;
    }
}

void X11Backend::Present(Window window) {
    const ::Window xid = XidOf(window);
    if (xid == 0) return;
    // The first layer's clip sets the image size; the layers are copied in order, so later layers
    // overwrite earlier ones.
    const std::vector<WindowManager::Layer> layers = core_.LayersOf(window);
    if (layers.empty()) return;
    const int width = layers.front().clip.Width();
    const int height = layers.front().clip.Height();
    if (width <= 0 || height <= 0) return;

    // The image is kept between frames and remade only when it is missing, invalid or a different
    // size.
    std::unique_ptr<PresentImage>& image = images_[static_cast<std::uint32_t>(window)];
    if (!image || !image->Valid() || image->Width() != width || image->Height() != height) {
        std::lock_guard lock(displayMutex_);
        if (closed_ || lost_) return;
        image.reset();
        // shm_ is passed by reference, so one failed shared-memory attempt turns it off for every
        // later image.
        image = std::make_unique<PresentImage>(display_, visual_, depth_, width, height, shm_);
        // An invalid image stays in the map, so the next Present tries again.
        if (!image->Valid()) return;
    }
    for (const WindowManager::Layer& layer : layers) {
        layer.surface->WithPixels([&](Bitmap& pixels, const Rect& bounds) {
            // Only the part of the layer's bounds that, moved by its offset, falls inside the clip
            // is copied. With offset (10, 5), pixel (12, 7) reads source row 2 at byte 6 and
            // writes image row 7 at byte 48.
            const Rect area = layer.clip.Intersect(bounds.Offset(layer.offset.x, layer.offset.y));
            for (int y = area.top; y < area.bottom; ++y) {
                const std::uint8_t* from = pixels.Row(y - layer.offset.y) + (area.left - layer.offset.x) * 3;
                std::uint8_t* to = image->Row(y) + area.left * 4;
                for (int x = 0; x < area.Width(); ++x, from += 3, to += 4) {
                    // The three source bytes go in order into the first three of four, with no
                    // reordering, and the fourth is zeroed.
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                    to[3] = 0;
                }
            }
        });
    }
    std::lock_guard lock(displayMutex_);
    if (closed_ || lost_) return;
    // The put is sent here; the pump's XSync after all presents waits for it.
    image->Put(xid, DefaultGC(display_, screen_));
}

}  // namespace

std::unique_ptr<DisplayBackend> MakeX11Backend(WindowManager& core) {
    // nullptr opens the display named by the DISPLAY environment variable; if none opens, there is
    // no backend.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto backend = std::make_unique<X11Backend>(core, display);
    if (!backend->Start()) return nullptr;  // the destructor closes the display
    return backend;
}

}  // namespace platform::ui
