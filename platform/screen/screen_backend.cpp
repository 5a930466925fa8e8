/*
 * Chooses the screen backend for the process: an installed one when there is one, otherwise a
 * default built on first use. The default is a synthetic 1024 by 768 screen when KVD_UI is
 * "headless" and the X11 backend otherwise. InstallScreenBackend and ScopedScreenBackend swap the
 * installed pointer atomically, and a scope puts back whatever was installed before it, so nested
 * scopes unwind in reverse order.
 */
#include "platform/screen/screen_backend.h"

#include "platform/screen/synthetic_screen.h"
#include "platform/screen/x11_screen_backend.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

constexpr int32_t kHeadlessWidth = 1024;
constexpr int32_t kHeadlessHeight = 768;

std::atomic<ScreenBackend*> g_installed{nullptr};

ScreenBackend& DefaultBackend() {
    // Made once and never destroyed: drivers may outlive static destruction
    // order of other globals that hold them.
    static ScreenBackend* const backend = []() -> ScreenBackend* {
        const char* ui = std::getenv("KVD_UI");
        if (ui != nullptr && std::string_view(ui) == "headless") {
            return new SyntheticScreen(kHeadlessWidth, kHeadlessHeight);
        }
        return new X11ScreenBackend();
    }();
    return *backend;
}

}  // namespace

ScreenRect IntersectScreenRects(const ScreenRect& a, const ScreenRect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return {};
    const ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    // An empty overlap returns the default rect, not inverted corners such as left 300 with right
    // 200.
    return r.IsEmpty() ? ScreenRect{} : r;
}

ScreenBackend& CurrentScreenBackend() {
    ScreenBackend* installed = g_installed.load(std::memory_order_acquire);
    // An installed backend wins; installing null falls back to the default.
    return installed ? *installed : DefaultBackend();
}

// The backend is not deleted here, so it must outlive its installation.
void InstallScreenBackend(ScreenBackend* backend) { g_installed.store(backend, std::memory_order_release); }

// The exchange installs the new backend and returns the one before it in a single step.
ScopedScreenBackend::ScopedScreenBackend(ScreenBackend& backend)
    : previous_(g_installed.exchange(&backend, std::memory_order_acq_rel)) {}

ScopedScreenBackend::~ScopedScreenBackend() { g_installed.store(previous_, std::memory_order_release); }

}  // namespace platform
