#include "platform/forms/gtk_forms_backend.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/base/debug_output.h"
#include "platform/forms/gtk_message_box.h"
#include "platform/forms/gtk_peer.h"
#include "platform/forms/tapplication.h"

namespace platform::forms {
namespace {

constexpr gint64 kPaintWaitUs = 2 * G_USEC_PER_SEC;

// A callback handed to GLib: exceptions must not cross its C frames. The
// model's handlers are guarded already; this is the last line.
struct Callback {
    std::function<void()> function;

    static gboolean Run(gpointer data) {
        try {
            static_cast<Callback*>(data)->function();
        } catch (...) {
            DebugOutput("forms: an exception escaped a GTK callback");
        }
        return G_SOURCE_CONTINUE;
    }
    static gboolean RunForDescriptor(gint, GIOCondition, gpointer data) { return Run(data); }
    static void Free(gpointer data) { delete static_cast<Callback*>(data); }
};

GdkMonitor* PrimaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

TRect ToRect(const GdkRectangle& r) { return TRect::FromSize(r.x, r.y, r.width, r.height); }

// Xlib runs this on the thread whose call met the broken connection (GTK's
// calls are the main thread's) and ends the process if it returned.
void OnDisplayLost(Display*, void*) {
    static std::atomic<bool> lost{false};
    if (lost.exchange(true)) return;
    DebugOutput("forms: the connection to the X display is lost");
    Application().DisplayLost();
    _exit(1);
}

// GDK's handler of a broken connection ends the process before the
// display's exit handler could run; this one returns, so that it runs.
void WatchForDisplayLoss() {
    XSetIOErrorHandler([](Display*) { return 0; });
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        XSetIOErrorExitHandler(GDK_DISPLAY_XDISPLAY(display), OnDisplayLost, nullptr);
    }
}

}  // namespace

bool StartFormsBackend() {
    const char* ui = std::getenv("KVD_UI");
    if (ui != nullptr && std::strcmp(ui, "headless") == 0) return false;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    // The launcher's windows are X windows (the player's control is placed
    // inside them), so no other GDK back end may be picked.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        DebugOutput(std::string("forms: GTK cannot open the display ") + display + "; running headless");
        return false;
    }
    WatchForDisplayLoss();
    InstallFormsBackend(std::make_unique<GtkFormsBackend>());
    return true;
}

GtkFormsBackend::~GtkFormsBackend() {
    for (const auto& [id, source] : sources_) g_source_remove(source);
}

std::unique_ptr<ControlPeer> GtkFormsBackend::CreatePeer(PeerKind kind, ControlPeer* parent,
                                                         const FormPeerEvents& events) {
    return std::make_unique<GtkPeer>(*this, kind, static_cast<GtkPeer*>(parent), events);
}

FormsBackend::TimerId GtkFormsBackend::StartTimer(uint32_t intervalMs, std::function<void()> onTick) {
    const guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, std::max<uint32_t>(intervalMs, 1), &Callback::Run,
                                            new Callback{std::move(onTick)}, &Callback::Free);
    const TimerId id = nextId_++;
    sources_[id] = source;
    return id;
}

void GtkFormsBackend::StopTimer(TimerId id) {
    const auto it = sources_.find(id);
    if (it == sources_.end()) return;
    // A source removed while it runs is freed by GLib once it returns.
    g_source_remove(it->second);
    sources_.erase(it);
}

FormsBackend::WatchId GtkFormsBackend::WatchDescriptor(int fd, std::function<void()> onReadable) {
    const guint source =
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &Callback::RunForDescriptor, new Callback{std::move(onReadable)}, &Callback::Free);
    const WatchId id = nextId_++;
    sources_[id] = source;
    return id;
}

void GtkFormsBackend::UnwatchDescriptor(WatchId id) { StopTimer(id); }

void GtkFormsBackend::ProcessMessages() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (AnyFormAwaitingPaint()) {
        // The next frame paints the forms; a short heartbeat keeps the
        // blocking iterations from waiting past the deadline.
        const guint heartbeat = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const gint64 deadline = g_get_monotonic_time() + kPaintWaitUs;
        while (AnyFormAwaitingPaint() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_source_remove(heartbeat);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // What the windows painted is on the X server when this returns.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

void GtkFormsBackend::Run(const std::function<bool()>& terminated) {
    while (!terminated()) g_main_context_iteration(nullptr, TRUE);
}

void GtkFormsBackend::Quit() { g_main_context_wakeup(nullptr); }

int GtkFormsBackend::MessageBox(ControlPeer* owner, const std::string& text, const std::string& caption,
                                uint32_t flags) {
    GtkWidget* parent = owner != nullptr ? static_cast<GtkPeer*>(owner)->Window() : nullptr;
    if (parent != nullptr && !gtk_widget_get_visible(parent)) parent = nullptr;
    return ShowGtkMessageBox(parent, text, caption, flags);
}

TRect GtkFormsBackend::ScreenRect() {
    GdkMonitor* monitor = PrimaryMonitor();
    if (monitor == nullptr) return TRect{};
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    return ToRect(geometry);
}

TRect GtkFormsBackend::WorkArea() {
    GdkMonitor* monitor = PrimaryMonitor();
    if (monitor == nullptr) return TRect{};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return ToRect(area);
}

bool GtkFormsBackend::RightToLeft() { return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL; }

void GtkFormsBackend::AddForm(GtkPeer* form) { forms_.push_back(form); }

void GtkFormsBackend::RemoveForm(GtkPeer* form) { std::erase(forms_, form); }

bool GtkFormsBackend::AnyFormAwaitingPaint() const {
    return std::any_of(forms_.begin(), forms_.end(), [](const GtkPeer* form) { return form->AwaitingPaint(); });
}

}  // namespace platform::forms
