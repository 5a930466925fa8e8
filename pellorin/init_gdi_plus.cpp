#include "pellorin/init_gdi_plus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/base/debug_output.h"

namespace pellorin {
namespace {

// Binds a socket to the process's marker name in the abstract namespace. -1
// when the name is taken (another module of this process started) or no
// socket can be made.
int CreateMarker() {
    char name[32];
    const int length = std::snprintf(name, sizeof name, "GDIPlusInitID=%x", static_cast<unsigned>(getpid()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: no file, and
    // the name goes when the last descriptor bound to it is closed.
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(length));
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

InitGDIPlus::InitGDIPlus(bool startAtConstruction) : startAtConstruction_(startAtConstruction) {
    if (startAtConstruction_) Startup();
}

InitGDIPlus::~InitGDIPlus() {
    if (startAtConstruction_) Shutdown();
}

InitGDIPlus& InitGDIPlus::Holder() {
    static InitGDIPlus holder(false);
    return holder;
}

void InitGDIPlus::Startup() {
    std::lock_guard lock(mutex_);
    if (!started_) {
        marker_ = CreateMarker();
        if (marker_ >= 0) {
            started_ = true;
            platform::DebugOutput("Inited GDIPlus\n");
        }
    }
    ++users_;
}

void InitGDIPlus::Shutdown() {
    std::lock_guard lock(mutex_);
    --users_;
    if (started_ && users_ == 0) {
        platform::DebugOutput("GDIPlus shutdown\n");
        close(marker_);
        marker_ = -1;
        started_ = false;
    }
}

bool InitGDIPlus::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

int32_t InitGDIPlus::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

}  // namespace pellorin
