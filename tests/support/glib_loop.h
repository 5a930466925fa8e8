#pragma once
// For tests that run GTK in their own process: the GLib loop run until a
// condition holds.

#include <glib.h>

#include <functional>

namespace testsupport {

// Runs the default GLib context until `done` holds or `guardMs` have
// passed; whether it holds.
inline bool RunGlibUntil(const std::function<bool()>& done, int guardMs = 20000) {
    // A heartbeat, so that the blocking iterations look at the guard.
    const guint heartbeat = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const gint64 deadline = g_get_monotonic_time() + gint64{guardMs} * 1000;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(heartbeat);
    return done();
}

}  // namespace testsupport
