#include "recorder/capture_source_factory.h"

#include "common/scr_cap.h"

namespace recorder {

CaptureSource CreateCaptureSource(const CaptureSettings& settings) {
    if (settings.DkFromVGA) return {};
    auto grabber = std::make_unique<common::ScrCap>(false);
    CaptureSource source;
    source.screenWidth = grabber->ScreenWidth();
    source.screenHeight = grabber->ScreenHeight();
    source.source = std::move(grabber);
    return source;
}

}  // namespace recorder
