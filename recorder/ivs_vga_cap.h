#pragma once
// IVSVGACap: the IVSee VGA capture card as a capture source, driven through
// its maker's kit (platform/card/capture_kit.h). Construction warms the
// kit up (a capture made, asked for its height and destroyed, half a
// second apart), then makes the capture it keeps, sets the output size to
// the input's and starts it; each grab converts the kit's latest image
// into the current frame (VGACapBase compares it). No image leaves the
// frame as it was.
//
// On Linux the kit does not exist, so construction fails.
//
// Thread: as VGACapBase. The capture is stopped and destroyed when the
// source goes, and destroyed whenever construction fails.

#include "recorder/kit_capture.h"
#include "recorder/vga_cap_base.h"

#include <optional>
#include <vector>

namespace recorder {

class IVSVGACap : public VGACapBase {
public:
    static constexpr const char* kDeviceName = "IVSeeVGA";
    static constexpr uint32_t kWarmUpStepMs = 500;
    // Our own text: the maker's kit reports no failures of its own, and a
    // card it cannot start must not be recorded.
    static constexpr const char* kStartFailed = "初始化VGA 采集卡失败!";

    // Throws platform::TextError kStartFailed when the kit gives no
    // capture, reports a side of 0 or less, or a frame over kMaxFrameBytes.
    IVSVGACap();
    ~IVSVGACap() override;

    // Converts a kit image (width x height pixels of 4 bytes, bottom row
    // first) into a frame (3 bytes a pixel, top row first): the fourth byte
    // of each pixel is dropped.
    static void ConvertFrame(const uint8_t* image, int32_t width, int32_t height, uint8_t* frame);

protected:
    bool AcquireFrame() override;

private:
    std::optional<KitCapture> capture_;
    std::vector<uint8_t> current_;
};

}  // namespace recorder
