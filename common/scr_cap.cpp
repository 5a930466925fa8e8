/*
 * Grabs changed screen regions through either a capture library or a screen driver, and turns some
 * grabs into full-screen grabs. The constructor opens one of the two and sizes pixels_ to the
 * whole screen at three bytes per pixel. Grab goes through DriverGrab, which hides the difference
 * between library and driver, may repeat the grab as a full one through StampedFullGrab, and then
 * crops to the capture area unless direct is set. Grab and StampedFullGrab share lastFullTime_,
 * which decides both the first full grab and the periodic one.
 */
#include "common/scr_cap.h"

#include "common/capture_area_crop.h"
#include "common/pausable_clock.h"
#include "platform/base/text_error.h"
#include "platform/screen/screen_backend.h"

namespace common {
namespace {

// The message thrown when neither the library nor the driver opens.
constexpr const char* kOpenFailed = "初始化显示驱动失败!";

platform::ScreenRect ToScreen(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
Rect FromScreen(const platform::ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

ScrCap::ScrCap(bool useSecondLibrary, StampRule stampRule) : stampRule_(stampRule) {
    platform::ScreenBackend& backend = platform::CurrentScreenBackend();
    if (useSecondLibrary) {
        library_ = backend.NewCaptureLibrary();
        if (!library_) throw platform::TextError(kOpenFailed);
        screenWidth_ = library_->Width();
        screenHeight_ = library_->Height();
    } else {
        driver_ = backend.NewDriver();
        // A close comes before every open, so each open, including the single retry, starts from a
        // closed driver.
        driver_->Close();
        if (!driver_->Open(&screenWidth_, &screenHeight_)) {
            driver_->Close();
            if (!driver_->Open(&screenWidth_, &screenHeight_)) throw platform::TextError(kOpenFailed);
        }
    }
    // Sized once from the size fixed at open, so every driver rectangle fits this buffer.
    pixels_.assign(static_cast<size_t>(screenWidth_) * static_cast<size_t>(screenHeight_) * kBytesPerPixel, 0);
}

ScrCap::~ScrCap() {
    pixels_ = {};
    if (driver_) driver_->Close();
    library_.reset();
}

void ScrCap::SetConfig(ScrCapConfig config) { config_ = config; }

Rect ScrCap::CaptureArea() const { return CaptureAreaOf(config_); }

int32_t ScrCap::DriverGrab(bool full, Rect* rect, uint8_t* dest) {
    // rect carries the request in and is overwritten only on a change, so the caller's rectangle
    // survives "nothing" and errors.
    platform::ScreenRect r = ToScreen(*rect);
    int32_t result;
    if (library_) {
        // The second library reports a change as 0 and everything else as
        // "nothing"; it has no error result.
        const int32_t raw = full ? library_->GrabFull(&r, dest) : library_->GrabChanged(&r, dest);
        result = raw == 0 ? kGrabChanged : kGrabNothing;
    } else {
        result = full ? driver_->GrabFull(&r, dest) : driver_->GrabChanged(&r, dest);
    }
    if (result == kGrabChanged) *rect = FromScreen(r);
    return result;
}

int32_t ScrCap::StampedFullGrab(Rect* rect, uint8_t* dest) {
    const int32_t result = DriverGrab(true, rect, dest);
    if (stampRule_ == StampRule::AfterFullGrab || result == kGrabChanged) lastFullTime_ = g_clock.Time();
    return result;
}

int32_t ScrCap::Grab(Rect* rect, uint8_t* out, bool forceFull) {
    bool full = forceFull;
    if (lastFullTime_ == 0) {
        // A clock reading 0 leaves the time at 0, so the next grab is full too.
        lastFullTime_ = g_clock.Time();
        full = true;
    }
    const Rect area = CaptureArea();
    // With direct the driver writes straight into the caller's buffer and no crop follows.
    uint8_t* dest = config_.direct ? out : pixels_.data();

    int32_t result = DriverGrab(full, rect, dest);
    if (result == kGrabError || result == kGrabNothing) return result;

    // Example: a 100 x 100 area at 50 percent gives a limit of 500000; an 80 x 70 change gives
    // 560000, which is over the limit, so a full grab follows.
    const Rect overlap = Intersect(area, *rect);
    if (!overlap.IsEmpty()) {
        // Whole numbers, so that a change of exactly the threshold does not
        // count as more; 128 bits hold any product of two 32-bit sides and a
        // percentage.
        const __int128 changed = static_cast<__int128>(overlap.Width()) * overlap.Height() * 100;
        const __int128 limit =
            static_cast<__int128>(config_.fullThresholdPercent) * config_.width * config_.height;
        if (changed > limit) {
            result = StampedFullGrab(rect, dest);
            if (result == kGrabError || result == kGrabNothing) return result;
        }
        // Unsigned subtraction keeps the age right across a clock wrap: last 4294967000 and now
        // 704 give 1000. A threshold full grab that has just stamped the time normally keeps this
        // check from firing too; int64 keeps the period times 1000 from overflowing.
        const uint32_t sinceFull = g_clock.Time() - lastFullTime_;  // wraps like the clock
        if (int64_t{sinceFull} > int64_t{config_.fullPeriodSeconds} * 1000) {
            result = StampedFullGrab(rect, dest);
            if (result == kGrabError || result == kGrabNothing) return result;
        }
    }
    if (config_.direct) return result;
    // Crop reports nothing when the changed rectangle lies outside the capture area.
    if (Crop(rect, out) == kGrabNothing) return kGrabNothing;
    return result;
}

int32_t ScrCap::Crop(Rect* rect, uint8_t* out) const {
    return CropCaptureArea(CaptureArea(), rect, pixels_.data(), out);
}

}  // namespace common
