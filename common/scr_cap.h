#pragma once
// ScrCap: the screen grabber. It asks the screen driver (platform/screen) for
// the region that changed since the last grab and passes on only that. A grab
// becomes a full-screen grab when it is the first one, when the caller forces
// it, when the changed part of the capture area covers more than
// fullThresholdPercent of the area, and when the last full grab is more than
// fullPeriodSeconds old by g_clock. Unless `direct` is set, every result is
// cropped to the capture area (left, top, left + width, top + height) and
// reported relative to its top-left corner; with `direct` the driver's
// rectangle (screen pixels) and pixels are passed on as they are.
//
// Grab results (CapBase): kGrabError when the driver fails; kGrabNothing when
// nothing changed or the change lies outside the capture area; kGrabChanged
// with `rect` and `out` filled.
//
// The screen size is fixed when the driver opens; ScreenWidth/ScreenHeight
// give it, and every rectangle lies inside it, so callers that size their
// buffers from them agree with the grabs whatever the screen does later.
//
// Thread: constructed and configured on one thread, grabbed on one capture
// thread at a time, deleted after the last grab. Reads g_clock (which locks
// itself) and takes no lock of its own.

#include "common/cap_base.h"

#include <memory>
#include <vector>

namespace platform {
class ScreenDriver;
class ScreenCaptureLibrary;
}  // namespace platform

namespace common {

class ScrCap : public CapBase {
public:
    // When a threshold or period full grab records its time.
    enum class StampRule {
        AfterFullGrab,  // once the full grab has returned, whatever it returned (the recorder)
        OnFullFrame,    // only when the full grab returned a picture (the capture server)
    };

    // Opens the driver of the current screen backend (one retry), or, with
    // useSecondLibrary, the backend's second capture library. Throws
    // platform::TextError "初始化显示驱动失败!" when neither can be had.
    explicit ScrCap(bool useSecondLibrary, StampRule stampRule = StampRule::AfterFullGrab);
    // Frees the pixel buffer, then closes the driver (or releases the library).
    ~ScrCap() override;
    ScrCap(const ScrCap&) = delete;
    ScrCap& operator=(const ScrCap&) = delete;

    void SetConfig(ScrCapConfig config) override;
    int32_t Grab(Rect* rect, uint8_t* out, bool forceFull) override;

    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }

private:
    static constexpr int32_t kBytesPerPixel = 3;

    Rect CaptureArea() const;
    int32_t DriverGrab(bool full, Rect* rect, uint8_t* dest);
    // A threshold or period full grab, with its time stamped by the rule.
    int32_t StampedFullGrab(Rect* rect, uint8_t* dest);
    int32_t Crop(Rect* rect, uint8_t* out) const;

    ScrCapConfig config_{};
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    std::vector<uint8_t> pixels_;  // the driver's destination when `direct` is clear
    uint32_t lastFullTime_ = 0;    // g_clock ms of the last full grab; 0: none yet
    StampRule stampRule_;
    std::unique_ptr<platform::ScreenDriver> driver_;
    std::unique_ptr<platform::ScreenCaptureLibrary> library_;
};

}  // namespace common
