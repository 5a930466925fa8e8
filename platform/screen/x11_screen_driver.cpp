#include "platform/screen/x11_screen_driver.h"

#include "platform/base/debug_output.h"
#include "platform/screen/pixel_packing.h"
#include "platform/screen/sigpipe_guard.h"
#include "platform/screen/xcb_handles.h"

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

void LogOnce(std::atomic<bool>& logged, std::string_view text) {
    if (!logged.exchange(true)) DebugOutput(text);
}

std::atomic<bool> g_loggedNoShm{false};
std::atomic<bool> g_loggedNoDamage{false};

// A System V shared-memory segment mapped into this process. It is marked
// for removal as soon as the X server has attached it, so it cannot outlive
// both users.
class ShmSegment {
public:
    ~ShmSegment() { Reset(); }

    bool Create(size_t bytes) {
        Reset();
        id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id_ < 0) return false;
        void* addr = shmat(id_, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            Reset();
            return false;
        }
        addr_ = static_cast<uint8_t*>(addr);
        return true;
    }

    void MarkForRemoval() {
        if (id_ >= 0) shmctl(id_, IPC_RMID, nullptr);
        id_ = -1;
    }

    void Reset() {
        if (addr_ != nullptr) shmdt(addr_);
        addr_ = nullptr;
        MarkForRemoval();
    }

    int Id() const { return id_; }
    const uint8_t* Data() const { return addr_; }

private:
    int id_ = -1;
    uint8_t* addr_ = nullptr;
};

// True when the root's pixels are 32-bit words with blue in the low byte,
// which is what PackBgrxToBgr takes.
bool HasBgrxPixels(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool formatOk = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth) {
            formatOk = f.data->bits_per_pixel == 32 && f.data->scanline_pad <= 32;
        }
    }
    if (!formatOk) return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                return v.data->red_mask == 0xFF0000u && v.data->green_mask == 0x00FF00u &&
                       v.data->blue_mask == 0x0000FFu;
            }
        }
    }
    return false;
}

bool HasExtension(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data != nullptr && data->present;
}

}  // namespace

struct X11ScreenDriver::Connection {
    XcbConnection conn;
    xcb_window_t root = 0;
    int32_t width = 0;       // fixed at open
    int32_t height = 0;
    int32_t rootWidth = 0;   // the root's present size, from ConfigureNotify
    int32_t rootHeight = 0;

    bool damageOn = false;
    xcb_damage_damage_t damage = 0;
    xcb_xfixes_region_t region = 0;

    bool shmOn = false;
    ShmSegment shm;
    xcb_shm_seg_t shmSeg = 0;

    bool Broken() const { return xcb_connection_has_error(conn.get()) != 0; }

    ScreenRect Limit() const {
        return {0, 0, std::min(width, rootWidth), std::min(height, rootHeight)};
    }

    // Takes every queued event. The root's configure notifications carry its
    // size after a change of resolution; damage notifications (at most one
    // per grab at the non-empty level) carry nothing the fetch does not.
    void DrainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn.get())) {
            if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
                const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                if (configure->window == root) {
                    rootWidth = configure->width;
                    rootHeight = configure->height;
                }
            }
            std::free(event);
        }
    }

    // Empties the damage; `into` receives what it held (XCB_NONE: dropped).
    // The server does both in one request, so damage done after it stays for
    // the next grab.
    void Subtract(xcb_xfixes_region_t into) { xcb_damage_subtract(conn.get(), damage, XCB_NONE, into); }

    bool RefreshRootSize() {
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(conn.get(), xcb_get_geometry(conn.get(), root), nullptr));
        if (!geometry) return false;
        rootWidth = geometry->width;
        rootHeight = geometry->height;
        return true;
    }

    // Reads `box` (inside Limit()) into `out` as packed BGR.
    bool ReadPixels(const ScreenRect& box, uint8_t* out) {
        const auto x = static_cast<int16_t>(box.left);
        const auto y = static_cast<int16_t>(box.top);
        const auto w = static_cast<uint16_t>(box.Width());
        const auto h = static_cast<uint16_t>(box.Height());
        if (shmOn) {
            XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
                conn.get(), xcb_shm_get_image(conn.get(), root, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg, 0),
                nullptr));
            if (!reply) return false;
            PackBgrxToBgr(shm.Data(), static_cast<size_t>(w) * 4, w, h, out);
            return true;
        }
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            conn.get(), xcb_get_image(conn.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, w, h, ~0u), nullptr));
        if (!reply) return false;
        const size_t stride = static_cast<size_t>(w) * 4;
        if (static_cast<size_t>(xcb_get_image_data_length(reply.get())) < stride * h) return false;
        PackBgrxToBgr(xcb_get_image_data(reply.get()), stride, w, h, out);
        return true;
    }

    // Reads `wanted` clipped to what can be read. A read refused because the
    // root shrank just before it is tried once more with the new size.
    int32_t Read(const ScreenRect& wanted, ScreenRect* rect, uint8_t* out) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ScreenRect box = IntersectScreenRects(wanted, Limit());
            if (box.IsEmpty()) return kScreenGrabUnchanged;
            if (ReadPixels(box, out)) {
                *rect = box;
                return kScreenGrabChanged;
            }
            if (Broken() || !RefreshRootSize()) break;
        }
        return kScreenGrabError;
    }

    bool SetUpDamage() {
        xcb_connection_t* c = conn.get();
        if (!HasExtension(c, &xcb_damage_id) || !HasExtension(c, &xcb_xfixes_id)) return false;
        // Both extensions answer only after their version has been agreed.
        XcbReply<xcb_xfixes_query_version_reply_t> fixes(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
        XcbReply<xcb_damage_query_version_reply_t> dmg(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        if (!fixes || fixes->major_version < 2 || !dmg) return false;
        region = xcb_generate_id(c);
        damage = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> e1(xcb_request_check(c, xcb_xfixes_create_region_checked(c, region, 0, nullptr)));
        XcbReply<xcb_generic_error_t> e2(xcb_request_check(
            c, xcb_damage_create_checked(c, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
        if (e1 || e2) return false;
        damageOn = true;
        Subtract(XCB_NONE);  // a new damage object holds the whole window
        return true;
    }

    bool SetUpSharedMemory() {
        xcb_connection_t* c = conn.get();
        if (!HasExtension(c, &xcb_shm_id)) return false;
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        if (!version) return false;
        if (!shm.Create(static_cast<size_t>(width) * height * 4)) return false;
        shmSeg = xcb_generate_id(c);
        // The server writes into the segment, so it is attached writable. A
        // server on another machine cannot attach it and refuses here.
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, shmSeg, static_cast<uint32_t>(shm.Id()), 0)));
        shm.MarkForRemoval();
        if (error) {
            shm.Reset();
            return false;
        }
        shmOn = true;
        return true;
    }
};

X11ScreenDriver::X11ScreenDriver(std::string displayName) : X11ScreenDriver(std::move(displayName), Options{}) {}

X11ScreenDriver::X11ScreenDriver(std::string displayName, Options options)
    : displayName_(std::move(displayName)), options_(options) {}

X11ScreenDriver::~X11ScreenDriver() { Close(); }

bool X11ScreenDriver::Open(int32_t* width, int32_t* height) {
    Close();
    SigpipeGuard guard;
    auto c = std::make_unique<Connection>();
    const xcb_screen_t* screen = nullptr;
    c->conn = ConnectToScreen(displayName_, &screen);
    if (screen == nullptr) return false;
    if (!HasBgrxPixels(xcb_get_setup(c->conn.get()), screen)) {
        DebugOutput("screen: the X root window does not have 32-bit BGR pixels; cannot grab it");
        return false;
    }
    c->root = screen->root;
    c->width = c->rootWidth = screen->width_in_pixels;
    c->height = c->rootHeight = screen->height_in_pixels;

    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c->conn.get(), xcb_change_window_attributes_checked(c->conn.get(), c->root, XCB_CW_EVENT_MASK, &mask)));
    if (error) return false;
    if (!(options_.useDamage && c->SetUpDamage())) {
        LogOnce(g_loggedNoDamage, "screen: X DAMAGE or XFixes unavailable; every grab reads the whole screen");
    }
    if (!(options_.useSharedMemory && c->SetUpSharedMemory())) {
        LogOnce(g_loggedNoShm, "screen: MIT-SHM unavailable; reading pixels with plain GetImage");
    }
    if (c->Broken()) return false;
    *width = c->width;
    *height = c->height;
    connection_ = std::move(c);
    return true;
}

void X11ScreenDriver::Close() {
    // Disconnecting frees the damage, the region and the server's attachment
    // of the segment; the segment itself goes with the connection object.
    connection_.reset();
}

int32_t X11ScreenDriver::GrabChanged(ScreenRect* rect, uint8_t* out) {
    Connection* c = connection_.get();
    if (c == nullptr) return kScreenGrabError;
    c->DrainEvents();
    if (c->Broken()) return kScreenGrabError;
    SigpipeGuard guard;
    if (!c->damageOn) return c->Read(c->Limit(), rect, out);
    // Subtract and fetch travel together: one round trip, after which every
    // drawing the server finished before this grab is in the region.
    c->Subtract(c->region);
    XcbReply<xcb_xfixes_fetch_region_reply_t> fetched(
        xcb_xfixes_fetch_region_reply(c->conn.get(), xcb_xfixes_fetch_region(c->conn.get(), c->region), nullptr));
    if (!fetched) return kScreenGrabError;
    const xcb_rectangle_t& e = fetched->extents;
    return c->Read({e.x, e.y, e.x + e.width, e.y + e.height}, rect, out);
}

int32_t X11ScreenDriver::GrabFull(ScreenRect* rect, uint8_t* out) {
    Connection* c = connection_.get();
    if (c == nullptr) return kScreenGrabError;
    c->DrainEvents();
    if (c->Broken()) return kScreenGrabError;
    SigpipeGuard guard;
    if (c->damageOn) c->Subtract(XCB_NONE);
    return c->Read(c->Limit(), rect, out);
}

bool X11ScreenDriver::UsesSharedMemory() const { return connection_ && connection_->shmOn; }
bool X11ScreenDriver::UsesDamage() const { return connection_ && connection_->damageOn; }

}  // namespace platform
