/*
 * Manages one tray icon window through TrayDisplay and Xlib. The constructor creates the window
 * and sets its _XEMBED_INFO, class hint and name. RequestDock asks a tray manager to embed the
 * window. Update and Resized call Draw, which renders IconPicture at the current size and hands it
 * to PutIcon. The icon group is held shared, so redraws do not reload it.
 */
#include "platform/tray/x11_dock_icon.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::tray {
namespace {

// The size the window is made at; the manager then sizes it.
constexpr int kFirstSize = 24;
// _XEMBED_INFO: protocol version 0, XEMBED_MAPPED (the embedder maps the
// window).
constexpr long kXEmbedInfo[2] = {0, 1};
constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK

// The input masks selected on the icon window when it is created.
constexpr long kEvents = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                         EnterWindowMask | LeaveWindowMask | PointerMotionMask;

}  // namespace

DockIcon::DockIcon(TrayDisplay& display, const NotifyIconData& data)
    : display_(display), data_(data), group_(LoadIconGroup(data.icon)), size_{kFirstSize, kFirstSize} {
    Display* x = display_.Get();
    window_ = display_.CreateIconWindow(size_, kEvents);
    const XId info = display_.InternAtom("_XEMBED_INFO");
    // Format 32 data is passed as an array of long, two items here.
    XChangeProperty(x, window_, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(kXEmbedInfo),
                    2);
    XClassHint hint{const_cast<char*>("tray"), const_cast<char*>("Kvd")};
    XSetClassHint(x, window_, &hint);
    display_.SetName(window_, data_.tip);
}

DockIcon::~DockIcon() {
    // Destroys the window only when one exists and the connection is not lost.
    if (window_ != 0 && !display_.Lost()) XDestroyWindow(display_.Get(), window_);
}

void DockIcon::RequestDock(XId manager) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = manager;
    event.xclient.message_type = display_.InternAtom("_NET_SYSTEM_TRAY_OPCODE");
    event.xclient.format = 32;
    // The message data holds the timestamp, the opcode and the window to dock, in that order.
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kRequestDock;
    event.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_.Get(), manager, False, NoEventMask, &event);
}

void DockIcon::Update(const NotifyIconData& data) {
    // The name and the group are updated only when they differ. data_ is replaced afterwards, so
    // the comparison is made against the old values.
    if (data.tip != data_.tip) display_.SetName(window_, data.tip);
    if (data.icon != data_.icon) group_ = LoadIconGroup(data.icon);
    data_ = data;
    Draw();
}

void DockIcon::Resized(ui::Size size) {
    // An unchanged size skips the redraw.
    if (size == size_) return;
    size_ = size;
    Draw();
}

void DockIcon::Draw() {
    // With no window there is nothing to draw into.
    if (window_ == 0) return;
    display_.PutIcon(window_, IconPicture(group_.get(), size_.width, size_.height));
}

}  // namespace platform::tray
