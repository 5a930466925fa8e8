#include "platform/web/glib_ui_pump.h"

#include <glib-unix.h>
#include <glib.h>

#include "platform/base/debug_output.h"
#include "platform/ui/message_queue.h"

namespace platform::web {

namespace {

GlibUiPump* Self(gpointer data) { return static_cast<GlibUiPump*>(data); }

gboolean OnWake(gint, GIOCondition, gpointer pump) {
    ui::ClearQueueWake();
    Self(pump)->Pump();
    return G_SOURCE_CONTINUE;
}

}  // namespace

GlibUiPump::GlibUiPump() {
    const int descriptor = ui::QueueWakeDescriptor();
    if (descriptor < 0) {
        DebugOutput("web: no wake descriptor for the ui queue");
    } else {
        watch_ = g_unix_fd_add(descriptor, G_IO_IN, OnWake, this);
    }
    // What was waiting before the watch began.
    Pump();
}

GlibUiPump::~GlibUiPump() {
    if (watch_ != 0) g_source_remove(watch_);
    if (timer_ != 0) g_source_remove(timer_);
}

void GlibUiPump::Pump() {
    ui::Message message;
    // WM_QUIT is not this loop's to act on; GLib's loop ends the thread.
    while (ui::PeekMessage(message)) {
        if (message.message != ui::WM_QUIT) ui::DispatchMessage(message);
    }
    ScheduleTimer();
}

void GlibUiPump::ScheduleTimer() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    const auto due = ui::NextQueueTimerMs();
    if (!due) return;
    timer_ = g_timeout_add(*due, [](gpointer pump) -> gboolean {
        Self(pump)->timer_ = 0;  // this source ends with the callback
        Self(pump)->Pump();
        return G_SOURCE_REMOVE;
    }, this);
}

}  // namespace platform::web
