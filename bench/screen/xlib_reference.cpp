#include "bench/screen/xlib_reference.h"

#include "platform/screen/pixel_packing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

struct XlibScreen::Impl {
    Display* display = nullptr;
    Window root = 0;
    GC gc = nullptr;
};

XlibScreen::XlibScreen(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
    impl_->display = XOpenDisplay(displayName.c_str());
    if (impl_->display == nullptr) throw std::runtime_error("cannot open display " + displayName);
    impl_->root = DefaultRootWindow(impl_->display);
    impl_->gc = XCreateGC(impl_->display, impl_->root, 0, nullptr);
}

XlibScreen::~XlibScreen() {
    XFreeGC(impl_->display, impl_->gc);
    XCloseDisplay(impl_->display);
}

int XlibScreen::Width() const { return DisplayWidth(impl_->display, DefaultScreen(impl_->display)); }
int XlibScreen::Height() const { return DisplayHeight(impl_->display, DefaultScreen(impl_->display)); }
std::string XlibScreen::DisplayName() const { return DisplayString(impl_->display); }

void XlibScreen::Type(int n) {
    const int perLine = 100;
    const int x = 40 + (n % perLine) * 9;
    const int y = 200 + ((n / perLine) % 40) * 18;
    XSetForeground(impl_->display, impl_->gc, (n & 1) ? 0x202020 : 0xE0E0E0);
    XFillRectangle(impl_->display, impl_->root, impl_->gc, x, y, 9, 16);
    XSync(impl_->display, False);
}

bool XlibScreen::GetImage(int x, int y, int width, int height, uint8_t* out) {
    XImage* image = XGetImage(impl_->display, impl_->root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    platform::PackBgrxToBgr(reinterpret_cast<const uint8_t*>(image->data), image->bytes_per_line, width, height, out);
    XDestroyImage(image);
    return true;
}

pid_t XlibScreen::ServerPid() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(ConnectionNumber(impl_->display), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return 0;
    return credentials.pid;
}

uint64_t ProcessCpuMicros(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at ") ".
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return (utime + stime) * 1000000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
