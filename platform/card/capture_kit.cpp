#include "platform/card/capture_kit.h"

#include "platform/card/missing_capture_kit.h"

#include <atomic>

namespace platform::card {
namespace {

std::atomic<CaptureKit*> g_installed{nullptr};

}  // namespace

CaptureKit& CurrentCaptureKit() {
    // Never destroyed: a source may still hold a capture while the
    // process's statics go.
    static CaptureKit* const missing = new MissingCaptureKit();
    CaptureKit* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : *missing;
}

void InstallCaptureKit(CaptureKit* kit) { g_installed.store(kit, std::memory_order_release); }

ScopedCaptureKit::ScopedCaptureKit(CaptureKit& kit)
    : previous_(g_installed.exchange(&kit, std::memory_order_acq_rel)) {}

ScopedCaptureKit::~ScopedCaptureKit() { g_installed.store(previous_, std::memory_order_release); }

}  // namespace platform::card
